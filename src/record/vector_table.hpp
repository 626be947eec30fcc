// The constant facts about the numbered vectors of the work array: their names and types.
#pragma once

#include <string_view>

namespace xolner {

inline constexpr int vector_count = 179;

enum class Item_Type : int { Real = 1, Integer = 2, Text = 3 };

constexpr bool is_vector_number(int number) {
    return number >= 1 && number <= vector_count;
}

/// How many items of this type one 8-byte word of the work array holds.
constexpr int Items_Per_Word(Item_Type type) {
    return type == Item_Type::Integer ? 2 : 1;
}

/// The name of a vector, padded with blanks to four characters.
std::string_view Vector_Name(int number);

Item_Type Vector_Type(int number);

/// The number of the vector with this four-character name, or 0 when there is none.
int find_vector(std::string_view name);

}  // namespace xolner

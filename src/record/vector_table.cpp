/*
 * Builds a constant table from vectors.def and looks up a vector's name and type by number,
 * counted from 1, or its number by a name padded to four characters.
 */
#include "record/vector_table.hpp"

#include <iterator>

namespace xolner {
namespace {

struct Entry {
    // Holds four letters, three blanks and the terminating null: UM becomes "UM" with three
    // blanks, of which the view shows two.
    char padded_name[8];
    Item_Type type;
};

constexpr Entry table[] = {
#define XOLNER_VECTOR(number, name, kind) {#name "   ", Item_Type::kind},
#include "record/vectors.def"
#undef XOLNER_VECTOR
};
static_assert(std::size(table) == vector_count);

}  // namespace

std::string_view Vector_Name(int number) {
    return {table[number - 1].padded_name, 4};
}

Item_Type Vector_Type(int number) {
    return table[number - 1].type;
}

int find_vector(std::string_view name) {
    for (int number = 1; number <= vector_count; ++number) {
        if (Vector_Name(number) == name) return number;
    }
    return 0;
}

}  // namespace xolner

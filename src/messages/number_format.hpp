// Numbers as text, independent of the host program's locale.
//
// A line is a sequence of items. An item is a text, a field made by one of the one-letter functions below, or a bare
// number or logical, which is written in its shortest form and set apart from its neighbours by blanks. A value that is
// too wide for its field fills the field with asterisks.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "record/vector.hpp"

namespace xolner {

/// Integers and the named codes, which print as their numbers.
template <class T>
concept Integer_Like =
    (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) || std::is_enum_v<T>;

/// One item of a line. It refers to its text, so it must not outlive the statement that makes it.
struct Field {
    enum class Kind { text, integer, logical, fixed, exponent, general };
    static constexpr int natural_width = -1;

    Field(Kind field_kind, int field_width) : kind(field_kind), width(field_width) {}
    Field(std::string_view value) : text(value) {}
    Field(const std::string& value) : text(value) {}
    Field(const char* value) : text(value) {}
    Field(const Text_Item& value) : text(value.data(), value.size()) {}
    Field(double value) : kind(Kind::general), real(value) {}
    Field(bool value) : kind(Kind::logical), integer(value) {}
    template <Integer_Like T>
    Field(T value) : kind(Kind::integer), integer(static_cast<std::int64_t>(value)) {}

    Kind kind = Kind::text;
    int width = natural_width;
    int digits = 0;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string_view text;
};

/// An integer, right-justified.
template <Integer_Like T>
Field I(int width, T value) {
    Field field(value);
    field.width = width;
    return field;
}
/// T or F, right-justified.
Field L(int width, bool value);
/// The first `width` characters of a text, padded on the right with blanks.
Field A(int width, std::string_view text);
/// Blanks.
Field X(int width);
/// Fixed form: 123.457. The point stays without decimals, and the zero before it goes when there is no room.
Field F(int width, int decimals, double value);
/// Exponent form with one digit before the point: 1.235E+02. A three-digit exponent takes the place of the E.
Field E(int width, int decimals, double value);
/// Fixed form with `digits` significant digits and four trailing blanks when the rounded magnitude lies in
/// [0.1, 10^digits) or is zero; else E(width, digits, value).
Field G(int width, int digits, double value);

/// The fields, one after the other.
std::string format_fields(std::initializer_list<Field> fields);

/// The items, one after the other.
template <class... Items>
std::string format_text(const Items&... items) {
    return format_fields({Field(items)...});
}

/// An integer without blanks.
std::string Xoitxt(int value);
/// The field G(width, digits, value) without its leading and trailing blanks.
std::string Xogtxt(double value, int width, int digits);
/// The field F(width, decimals, value), whole.
std::string Xoftxt(double value, int width, int decimals);

/// The eight bytes of a real as a text item.
Text_Item Xor2ch(double value);
/// The real whose eight bytes a text item holds.
double Xoch2r(const Text_Item& text);

/// `text` without its trailing blanks.
std::string_view trim_right(std::string_view text);

/// `text`, cut or padded with blanks to `size` characters.
template <std::size_t size>
std::array<char, size> padded(std::string_view text) {
    std::array<char, size> result;
    result.fill(' ');
    text.copy(result.data(), size);
    return result;
}

}  // namespace xolner

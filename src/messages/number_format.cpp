/*
 * Builds text from numbers, character by character, on top of std::to_chars. Callers wrap values
 * in fields, and format_fields joins these into one line, sending bare numbers through
 * shortest_form and sized fields through fixed_width_form. The real forms format the magnitude
 * first, put the sign back afterwards and leave padding or overflow to right_justified. Nothing
 * here keeps state between calls.
 */
#include "messages/number_format.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

namespace xolner {
namespace {

using Kind = Field::Kind;

constexpr int exponent_width = 4;  // E+02

template <class... Format>
std::string digits_of(Format... value_and_format) {
    // Beyond those 309 digits and the point, 90 places remain for decimals.
    char buffer[400];  // the largest double has 309 digits before the point
    return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value_and_format...).ptr};
}

std::string right_justified(const std::string& text, int width) {
    const int length = static_cast<int>(text.size());
    // The clamp matters because a negative width would turn into a huge count in the string
    // constructor.
    if (length > width) return std::string(std::max(width, 0), '*');
    return std::string(width - length, ' ') + text;
}

std::string sign_of(double value) {
    // Negative zero compares equal to 0.0, so it gets no minus sign.
    return value < 0.0 ? "-" : "";
}

std::string non_finite_name(double value) {
    return std::isnan(value) ? "NaN" : sign_of(value) + "Infinity";
}

std::string fixed_form(double value, int width, int decimals) {
    std::string digits = digits_of(std::abs(value), std::chars_format::fixed, decimals);
    const std::string sign = sign_of(value);
    if (decimals == 0) {
        // to_chars writes no point without decimals, so 123 becomes "123." here, and a lone "0."
        // keeps its zero.
        digits += '.';
    } else if (digits.front() == '0' && static_cast<int>(sign.size() + digits.size()) > width) {
        // For -0.5 with width 4 and two decimals, "0.50" and the sign need five places, so the
        // result is "-.50".
        digits.erase(0, 1);
    }
    return right_justified(sign + digits, width);
}

std::string exponent_form(double value, int width, int decimals) {
    std::string digits = digits_of(std::abs(value), std::chars_format::scientific, decimals);
    if (decimals == 0) digits.insert(1, 1, '.');
    const std::size_t letter = digits.find('e');
    // The exponent part has at least two digits, so "e+02" just fits. "e+100" is one too long and
    // loses its letter, giving 1.235+100; either way the exponent takes four places.
    if (digits.size() - letter > exponent_width) {
        digits.erase(letter, 1);
    } else {
        digits[letter] = 'E';
    }
    return right_justified(sign_of(value) + digits, width);
}

/// The power of ten of the leading digit, once `value` is rounded to `digits` significant digits; 0 for zero.
int rounded_exponent(double value, int digits) {
    // Reading the exponent from the rounded text catches a carry: 9.996 to three digits gives
    // "1.00e+01", hence 1, where the unrounded value would give 0.
    const std::string text = digits_of(value, std::chars_format::scientific, std::max(digits - 1, 0));
    const std::size_t sign = text.find('e') + 1;
    int exponent = 0;
    // from_chars does not accept a plus sign, so parsing starts behind the sign, which is applied
    // separately.
    std::from_chars(text.data() + sign + 1, text.data() + text.size(), exponent);
    return text[sign] == '-' ? -exponent : exponent;
}

std::string general_form(double value, int width, int digits) {
    const int digits_before_point = rounded_exponent(value, digits) + 1;
    if (digits_before_point < 0 || digits_before_point > digits) return exponent_form(value, width, digits);
    // The four blanks stand where an exponent would, which keeps points aligned in a column. G(10,
    // 4, 123.456) has three digits before the point, so one decimal goes into six places: " 123.5"
    // and then four blanks.
    return fixed_form(value, width - exponent_width, digits - digits_before_point) + std::string(exponent_width, ' ');
}

/// An integer, logical or real in as few characters as show it exactly.
std::string shortest_form(const Field& field) {
    if (field.kind == Kind::integer) return digits_of(field.integer);
    if (field.kind == Kind::logical) return field.integer != 0 ? "T" : "F";
    if (!std::isfinite(field.real)) return non_finite_name(field.real);
    // Without a precision, to_chars gives the fewest digits that read back as the same double.
    return sign_of(field.real) + digits_of(std::abs(field.real));
}

std::string fixed_width_form(const Field& field) {
    if (field.kind == Kind::text) {
        std::string text(field.text);
        text.resize(std::max(field.width, 0), ' ');
        return text;
    }
    if (std::isfinite(field.real)) {
        if (field.kind == Kind::fixed) return fixed_form(field.real, field.width, field.digits);
        if (field.kind == Kind::exponent) return exponent_form(field.real, field.width, field.digits);
        if (field.kind == Kind::general) return general_form(field.real, field.width, field.digits);
    }
    // Integers and logicals arrive here because their unused real is 0.0 and their kind matches
    // none of the tests above. NaN and infinities arrive because they skip those tests, so they
    // appear by name in any real form.
    return right_justified(shortest_form(field), field.width);
}

Field real_field(Kind kind, int width, int digits, double value) {
    Field field(kind, width);
    field.digits = digits;
    field.real = value;
    return field;
}

}  // namespace

Field L(int width, bool value) {
    Field field(value);
    field.width = width;
    return field;
}

Field A(int width, std::string_view text) {
    Field field(text);
    field.width = width;
    return field;
}

Field X(int width) {
    return A(width, "");
}

Field F(int width, int decimals, double value) {
    return real_field(Kind::fixed, width, decimals, value);
}

Field E(int width, int decimals, double value) {
    return real_field(Kind::exponent, width, decimals, value);
}

Field G(int width, int digits, double value) {
    return real_field(Kind::general, width, digits, value);
}

std::string format_fields(std::initializer_list<Field> fields) {
    constexpr std::size_t usual_line = 132;
    std::string line;
    line.reserve(usual_line);
    bool after_bare_value = false;
    for (const Field& field : fields) {
        const bool natural = field.width == Field::natural_width;
        const bool bare_value = natural && field.kind != Kind::text;
        std::string formed;
        std::string_view item = field.text;  // a plain text needs no copy
        if (bare_value || !natural) {
            formed = bare_value ? shortest_form(field) : fixed_width_form(field);
            item = formed;
        }
        const bool set_apart = line.empty() || line.back() == ' ' || item.starts_with(' ');
        // One blank at most separates a bare value from its neighbours, and none is added where
        // one already stands: the items "a", 1, 2, "b" give "a 1 2 b". Sized fields and texts are
        // otherwise joined without a gap.
        if ((bare_value || after_bare_value) && !set_apart) line += ' ';
        line += item;
        after_bare_value = bare_value;
    }
    return line;
}

std::string Xoitxt(int value) {
    return digits_of(value);
}

std::string Xogtxt(double value, int width, int digits) {
    // trim_right returns a view of the temporary line, so the copy into a string must be made
    // within this same statement.
    std::string text(trim_right(format_text(G(width, digits, value))));
    return text.erase(0, text.find_first_not_of(' '));
}

std::string Xoftxt(double value, int width, int decimals) {
    return format_text(F(width, decimals, value));
}

Text_Item Xor2ch(double value) {
    // The bytes are copied, not formatted, so Xoch2r gets back exactly the same bits.
    return std::bit_cast<Text_Item>(value);
}

double Xoch2r(const Text_Item& text) {
    return std::bit_cast<double>(text);
}

std::string_view trim_right(std::string_view text) {
    // Padded lines are mostly blank, so they are first cut in strides.
    constexpr std::string_view blanks = "        ";
    while (text.ends_with(blanks)) text.remove_suffix(blanks.size());
    // For a text of blanks alone, find_last_not_of returns npos, and adding 1 wraps to 0, which
    // yields an empty view.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace xolner

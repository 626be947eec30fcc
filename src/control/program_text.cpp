/*
 * Breaks a line of the control language into tokens, reads the values in it, and gets, sets, steps
 * and echoes control cells. Xotokn() expands the tabs, cuts off the comment and records each word
 * in capitals together with its place in the expanded line. Xovalu() then decides by the type of
 * the cell whether a word is a constant, a name or illegal. Values travel as a Cell_Value, whose
 * held type has to match that of the cell.
 */
#include "control/program_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "messages/line_store.hpp"

namespace xolner {
namespace {

constexpr std::size_t most_tokens = 10;
constexpr std::size_t tab_width = 8;
constexpr int lowest_int = std::numeric_limits<int>::min();
constexpr int largest_int = std::numeric_limits<int>::max();

std::string expand_tabs(std::string_view line) {
    std::string text(line.substr(0, program_line_width));
    for (std::size_t tab = text.find('\t'); tab != std::string::npos; tab = text.find('\t', tab)) {
        // A tab fills up to the next multiple of eight: at offset 3 it becomes five blanks, and
        // the text goes on at offset 8.
        text.replace(tab, 1, tab_width - tab % tab_width, ' ');
    }
    text.resize(reported_length(std::string_view(text).substr(0, line_length)), ' ');
    return text;
}

bool is_separator(char character) {
    return character == ' ' || character == '=' || character == ',' || character == ':' || character == ';';
}

/// Reads a number that ends where the field does. from_chars knows no leading plus and only the exponent letter E, and
/// it would take INF and NAN, so the number is first put into its form.
std::optional<double> read_number(std::string_view field) {
    // The minimum makes a blank field an empty number, which from_chars then refuses.
    std::string number(field.substr(std::min(field.find_first_not_of(' '), field.size())));
    // Once its plus was removed, +-5 would pass as -5, so it is refused beforehand.
    if (number.find_first_not_of("0123456789.+-ED") != std::string::npos || number.starts_with("+-")) {
        return std::nullopt;
    }
    if (number.starts_with('+')) number.erase(0, 1);

    // The search starts behind the first character, which may be the sign of the number itself. An
    // exponent may also come without a letter: 1.5D3 becomes 1.5E3, and 2-3 becomes 2E-3.
    const std::size_t exponent = number.find_first_of("ED+-", 1);
    if (exponent != std::string::npos) {
        const bool has_letter = number[exponent] == 'E' || number[exponent] == 'D';
        number.replace(exponent, has_letter ? 1 : 0, "E");
    }

    double value = 0.0;
    const char* const end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value);
    // What from_chars leaves over makes the whole field illegal, such as a second exponent, and so
    // does a number out of range such as 1E999.
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

std::optional<int> nearest_integer(double number) {
    constexpr double limit = -static_cast<double>(lowest_int);
    // Keeps the conversion to float below within its range.
    if (std::abs(number) > 2 * limit) return std::nullopt;
    // The number passes through float, which holds 24 bits: 16,777,217 becomes 16,777,216. Halves
    // are rounded away from zero, so 2.5 gives 3.
    const double rounded = std::round(static_cast<float>(number));
    // The upper limit, 2^31, is itself outside the range of int, while -2^31 is inside.
    if (rounded < -limit || rounded >= limit) return std::nullopt;
    return static_cast<int>(rounded);
}

}  // namespace

Analysed_Line Xotokn(std::string_view line) {
    Analysed_Line analysed{expand_tabs(line), {}};
    // A star in the first column makes the line a comment: it has no tokens, but its text is kept
    // for the listing.
    if (analysed.text.front() == '*') return analysed;

    const std::string_view text = analysed.text;
    // If neither mark is found, both positions are npos and the whole line is taken.
    const std::string_view statement = text.substr(0, std::min(text.find('!'), text.find('#')));
    analysed.tokens.reserve(most_tokens);
    std::string_view word;
    auto start = std::find_if_not(statement.begin(), statement.end(), is_separator);
    // Words after the tenth are ignored. The longest built-in line has nine, so its mark still
    // becomes a token and can be removed below.
    while (start != statement.end() && analysed.tokens.size() < most_tokens) {
        const auto end = std::find_if(start, statement.end(), is_separator);
        word = {start, end};
        analysed.tokens.push_back({Xoupcs(word), static_cast<std::size_t>(start - statement.begin())});
        start = std::find_if_not(end, statement.end(), is_separator);
    }
    if (word == built_in_mark) analysed.tokens.pop_back();
    return analysed;
}

std::string Xoupcs(std::string_view text) {
    std::string upper(trim_right(text));
    // Changes only the letters a to z, whatever the locale.
    for (char& character : upper) {
        if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
    }
    return upper;
}

std::string Xoblnk(std::string_view text) {
    std::string upper = Xoupcs(text);
    return upper.erase(0, upper.find_first_not_of(' '));
}

std::string Xorjus(std::string_view text) {
    // The length stays the same: "12" with two blanks behind it becomes "12" with two blanks in
    // front.
    const std::string_view content = trim_right(text);
    return std::string(text.size() - content.size(), ' ').append(content);
}

bool Xoctxt(std::string& line) {
    const std::size_t nul = line.find('\0');
    if (nul == std::string::npos) return false;
    line.resize(nul);
    return true;
}

Parsed_Value Xovalu(std::string_view text, Cell_Type type) {
    using Kind = Parsed_Value::Kind;
    const std::string_view word = trim_right(text);
    if (type == Cell_Type::logical) {
        if (word == "ON" || word == "T" || word == "TRUE") return {Kind::constant, true};
        if (word == "OFF" || word == "F" || word == "FALSE") return {Kind::constant, false};
        return {Kind::name};
    }
    // A word that starts with a letter is a name, so INF or E5 is never tried as a number. The
    // test knows only capitals, as Xotokn() delivers them.
    if (!word.empty() && word.front() >= 'A' && word.front() <= 'Z') return {Kind::name};

    const std::optional<double> number = read_number(Xorjus(text));
    if (!number) return {Kind::illegal};
    if (type == Cell_Type::real) return {Kind::constant, *number};
    const std::optional<int> integer = nearest_integer(*number);
    return integer ? Parsed_Value{Kind::constant, *integer} : Parsed_Value{Kind::illegal};
}

const Control_Cell* Xofndc(std::string_view name) {
    return find_cell(trim_right(name));
}

Cell_Value cell_value(const Xolner_Model_Information& XMI, Cell_Address cell) {
    if (cell.type == Cell_Type::real) return XMI.real_at(cell.index);
    if (cell.type == Cell_Type::integer) return XMI.integer_at(cell.index);
    return XMI.logical_at(cell.index);
}

// The value must hold the type of the cell, since std::get throws on any other.
void Xosetc(Xolner_Model_Information& XMI, Cell_Address cell, const Cell_Value& value) {
    switch (cell.type) {
        case Cell_Type::real: return XMI.set_real_at(cell.index, std::get<double>(value));
        case Cell_Type::integer: return XMI.set_integer_at(cell.index, std::get<int>(value));
        case Cell_Type::logical: return XMI.set_logical_at(cell.index, std::get<bool>(value));
    }
}

Cell_Value stepped(const Cell_Value& value, const Cell_Value& increment) {
    if (const double* real = std::get_if<double>(&value)) return *real + std::get<double>(increment);
    // The sum is formed in 64 bits and then clamped, so 2,147,483,647 stepped by 1 stays as it is.
    // A logical value must not get here, as std::get<int> would throw.
    const std::int64_t sum = std::int64_t{std::get<int>(value)} + std::get<int>(increment);
    return static_cast<int>(std::clamp<std::int64_t>(sum, lowest_int, largest_int));
}

void Xoeclg(Xolner_Model_Information& XMI, int line_number, std::string_view verb, std::string_view cell_name,
            const Cell_Value& value) {
    // Writes the part that all types share; the branches below add the fields for the value.
    const auto echo = [&](const auto&... value_fields) {
        to_document(XMI, Spacing::blank_before, "  ***  Line", I(5, line_number), X(2), A(8, verb), X(2),
                    A(8, cell_name), value_fields...);
    };
    if (const double* real = std::get_if<double>(&value)) {
        echo(" = ", G(20, 10, *real));
    } else if (const int* integer = std::get_if<int>(&value)) {
        echo(" = ", I(8, *integer));
    } else if (std::get<bool>(value)) {
        echo(" = TRUE");
    } else {
        echo(" = FALSE");
    }
}

}  // namespace xolner

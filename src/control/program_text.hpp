// The control language, in which options files are written.
//
// A line has 80 columns and holds one statement: an optional label, a verb, and the verb's parameters. The name of a
// control cell in place of the verb stands for SET. The assignments at the head of the file are applied as they are
// read (option_readers); the rest, followed by the main program INPUT, OPTIMIZE, OUTPUT, EXIT, is compiled into the
// work array (program_compiler) and then run (interface/program_executor).
//
// This file has the lexical rules and the access to control cells that all these readers share.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "record/cell_directory.hpp"
#include "record/solver_record.hpp"

namespace xolner {

inline constexpr std::size_t program_line_width = 80;

/// Verbs, labels and names count up to this many characters; numbers are read whole.
inline constexpr std::size_t significant_characters = 10;

/// Stands at the end of each built-in line, and is no part of its statement.
inline constexpr std::string_view built_in_mark = "(DEFAULT)";

struct Token {
    std::string word;    // in upper case
    std::size_t offset;  // of its first character in Analysed_Line::text

    std::string name() const { return word.substr(0, significant_characters); }
};

struct Analysed_Line {
    std::string text;           // with tabs expanded and without trailing blanks, but never empty
    std::vector<Token> tokens;  // at most 10
};

/// Splits a line at blanks and at = , : and ;. A comment starts with ! or #, or with * in the first column.
Analysed_Line Xotokn(std::string_view line);

/// The text with a to z in upper case and without trailing blanks.
std::string Xoupcs(std::string_view text);

/// The same without leading blanks too.
std::string Xoblnk(std::string_view text);

/// The text moved right over its trailing blanks.
std::string Xorjus(std::string_view text);

/// Cuts the line at its first NUL, and tells whether there was one.
bool Xoctxt(std::string& line);

/// The value of a control cell.
using Cell_Value = std::variant<double, int, bool>;

struct Parsed_Value {
    enum class Kind { name, constant, illegal } kind;
    Cell_Value value{};  // of a constant
};

/// Reads an upper-case text as a value of the given type. A number may have an exponent with E or D, or with only a
/// sign, and is illegal if the type cannot hold it. An integer is read in single precision and rounded. A logical is
/// ON, T, TRUE, OFF, F or FALSE.
Parsed_Value Xovalu(std::string_view text, Cell_Type type);

/// The control cell with this upper-case name, which may be padded with blanks; null when there is none.
const Control_Cell* Xofndc(std::string_view name);

/// The present value of a control cell.
Cell_Value cell_value(const Xolner_Model_Information& XMI, Cell_Address cell);

/// Stores a value of the cell's own type.
void Xosetc(Xolner_Model_Information& XMI, Cell_Address cell, const Cell_Value& value);

/// The sum of two reals or of two integers. An integer sum stops at the limits of the type.
Cell_Value stepped(const Cell_Value& value, const Cell_Value& increment);

/// Echoes the value that a statement has stored or read, in the document.
void Xoeclg(Xolner_Model_Information& XMI, int line_number, std::string_view verb, std::string_view cell_name,
            const Cell_Value& value);

}  // namespace xolner

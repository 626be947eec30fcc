// The compiled control program, which lies in five vectors at the bottom of the work array.
//
// CODE holds the instructions one after the other from address 1: the statement's line number, the verb, the number of
// parameters, and the parameters:
//
//   BRANCH, PERFORM   for each label its address, or no_target for *
//   SET, STEP, TEST   a cell, and then either the index of a constant, or the type and index of a second cell
//   CRPRINT           one cell after the other
//   MESSAGE           the first of the items of PCHR that hold the text
//
// A cell takes three words: the item of PCHR that holds its name, its type, and its index. A constant lies in PRL, PINT
// or PLOG, by the type of the cell.
#pragma once

#include <string>
#include <vector>

#include "control/statements.hpp"

namespace xolner {

inline constexpr int instruction_head_words = 3;
inline constexpr int cell_words = 3;
inline constexpr int message_items = 7;  // of PCHR, for the text of one MESSAGE
inline constexpr int no_target = 0;

/// A copy, which stays valid whatever the instruction does to the work array.
struct Instruction {
    int line_number;
    Verb verb;
    std::vector<int> parameters;

    int words() const { return instruction_head_words + static_cast<int>(parameters.size()); }
};

/// The instruction that starts at this word of CODE.
Instruction instruction_at(const Xolner_Model_Information& XMI, int address);

/// The constant with this index in PRL, PINT or PLOG.
Cell_Value Get_Program_Literal(const Xolner_Model_Information& XMI, int index, Cell_Type type);

// Texts in a vector of 8-character items. A text is cut or padded with blanks to `count` items, and read back without
// trailing blanks.
void store_text(Text_Vector& vector, int first, int count, std::string_view text);
std::string stored_text(const Text_Vector& vector, int first, int count);

/// Writes the instructions and the contents of all vectors to the document.
void dump_program(Xolner_Model_Information& XMI);

}  // namespace xolner

// The statements of the control language, as the reader of the file's head and the compiler both see them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "control/program_text.hpp"

namespace xolner {

/// The numbers are those of the compiled program and its dump.
enum class Verb {
    branch = 1,
    exit,
    next,
    perform,
    set,
    step,
    test,
    message,
    input,
    optimize,
    series,
    output,
    save,
    restart,
    dump,
    list,
    picture,
    crprint,
    title,
    user,
    time,
    write,
    check
};

std::string_view verb_name(Verb verb);

struct Statement {
    std::string label;  // empty when there is none
    Verb verb;
    std::string_view shown_verb;  // the verb's name, or "(SET)" when the statement begins with a cell's name
    std::span<const Token> parameters;
};

/// The statement that the tokens form, if they form one. It refers to the tokens.
std::optional<Statement> recognize_statement(std::span<const Token> tokens);

/// The two parameters of SET, STEP or TEST.
struct Operands {
    const Control_Cell* cell = nullptr;         // null unless the first parameter is acceptable
    const Control_Cell* second_cell = nullptr;  // null when the second parameter is a constant
    Cell_Value constant{};
    std::string warning;  // not empty: the statement is to be ignored, for this reason
};

/// Looks up and tests the parameters of a SET, STEP or TEST.
Operands read_operands(const Statement& statement);

// The wording of the diagnostics.
std::string in_quotes(std::string_view word);
std::string line_ignored(std::string_view reason);
std::string unknown_cell(std::string_view name);
std::string not_settable_warning(std::string_view cell_name);

/// Sends one diagnostic to the document at once, and to the screen too if `on_screen`.
void diagnose(Xolner_Model_Information& XMI, std::string_view text, bool on_screen = false);

/// A line as the listing of the program shows it.
std::string listing_line(int line_number, const Analysed_Line& line);

}  // namespace xolner

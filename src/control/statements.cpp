/*
 * Turns the tokens of one program line into a verb with its parameters, and the parameters of SET,
 * STEP and TEST into control cells and constants. recognize_statement settles whether the line has
 * a label; read_operands then checks the first parameter before the second, whose type depends on
 * it. A fault in a parameter comes back as warning text, which the caller can pass to diagnose.
 */
#include "control/statements.hpp"

#include <algorithm>
#include <array>

#include "messages/number_format.hpp"
#include "messages/text_messages.hpp"

namespace xolner {
namespace {

// In the order of Verb, whose numbers start at 1: SET has index 4 here and Verb::set is 5. Both
// lists must change together.
constexpr std::array<std::string_view, static_cast<int>(Verb::check)> verb_names = {
    "BRANCH",  "EXIT",     "NEXT",   "PERFORM", "SET",  "STEP",    "TEST", "MESSAGE",
    "INPUT",   "OPTIMIZE", "SERIES", "OUTPUT",  "SAVE", "RESTART", "DUMP", "LIST",
    "PICTURE", "CRPRINT",  "TITLE",  "USER",    "TIME", "WRITE",   "CHECK"};

std::optional<Statement> unlabelled_statement(std::span<const Token> tokens) {
    if (tokens.empty()) return std::nullopt;
    const std::string first = tokens.front().name();
    // Verbs come before cells, so a cell that shared a verb's name could not begin a statement.
    if (const auto name = std::find(verb_names.begin(), verb_names.end(), first); name != verb_names.end()) {
        return Statement{{}, static_cast<Verb>(name - verb_names.begin() + 1), *name, tokens.subspan(1)};
    }
    // The first token is itself a parameter here, so "CELL = 5" yields the same two parameters as
    // "SET CELL = 5".
    if (Xofndc(first)) return Statement{{}, Verb::set, "(SET)", tokens};
    return std::nullopt;
}

// Each of these two returns the warning, or nothing when its parameter is in order.

std::string read_first_operand(const Statement& statement, Operands& operands) {
    if (statement.parameters.size() != 2) {
        return line_ignored("** The verb " + in_quotes(statement.shown_verb) + " must have exactly 2 parameters");
    }
    const std::string name = statement.parameters[0].name();
    const Control_Cell* cell = Xofndc(name);
    if (!cell) return line_ignored(unknown_cell(name));
    // TEST changes nothing, so it may name a cell that is not settable.
    if (statement.verb != Verb::test && !cell->settable) return not_settable_warning(name);
    operands.cell = cell;
    return {};
}

// Needs operands.cell. A word that Xovalu takes for a constant is not looked up as a cell.
std::string read_second_operand(const Statement& statement, Operands& operands) {
    const Cell_Type type = operands.cell->address.type;
    if (statement.verb == Verb::step && type == Cell_Type::logical) {
        return line_ignored("** Crcell " + in_quotes(operands.cell->Cell_Name) + " cannot be incremented");
    }

    const Token& token = statement.parameters[1];
    // The whole word, since a number may be longer than the 10 characters of a name.
    const Parsed_Value parsed = Xovalu(token.word, type);
    if (parsed.kind == Parsed_Value::Kind::illegal) return line_ignored("** Illegal value: " + in_quotes(token.word));
    if (parsed.kind == Parsed_Value::Kind::constant) {
        operands.constant = parsed.value;
        return {};
    }
    operands.second_cell = Xofndc(token.name());
    if (!operands.second_cell) return line_ignored(unknown_cell(token.name()));
    // second_cell stays set on this path, so callers must look at the warning first.
    if (operands.second_cell->address.type != type) return line_ignored("** Types for parameter 1 and 2 do not match");
    return {};
}

}  // namespace

std::string_view verb_name(Verb verb) {
    return verb_names[static_cast<std::size_t>(verb) - 1];
}

std::optional<Statement> recognize_statement(std::span<const Token> tokens) {
    std::optional<Statement> statement = unlabelled_statement(tokens);
    if (statement || tokens.empty()) return statement;
    // Reached only if the first token is neither a verb nor a cell. "NEXT EXIT" is therefore NEXT
    // with the parameter EXIT, not EXIT labelled NEXT.
    statement = unlabelled_statement(tokens.subspan(1));
    if (statement) statement->label = tokens.front().name();
    return statement;
}

Operands read_operands(const Statement& statement) {
    Operands operands;
    operands.warning = read_first_operand(statement, operands);
    if (operands.cell) operands.warning = read_second_operand(statement, operands);
    return operands;
}

std::string in_quotes(std::string_view word) {
    return '"' + std::string(word) + '"';
}

std::string line_ignored(std::string_view reason) {
    return std::string(reason) + ". The line is ignored.";
}

std::string unknown_cell(std::string_view name) {
    return "** Unknown Crcell " + in_quotes(name);
}

std::string not_settable_warning(std::string_view cell_name) {
    return line_ignored("** Crcell " + in_quotes(cell_name) + " must not be reset");
}

void diagnose(Xolner_Model_Information& XMI, std::string_view text, bool on_screen) {
    Xonmst(XMI, Text_Message::line_between_blanks, on_screen ? Delivery::screen_flushed : Delivery::document_flushed,
           text);
}

std::string listing_line(int line_number, const Analysed_Line& line) {
    return format_text(I(5, line_number), X(2), line.text);
}

}  // namespace xolner

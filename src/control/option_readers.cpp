/*
 * Gives control cells their values from the head of the options file and from the Option callback,
 * and echoes each value that is set. The file is read line by line until a statement does not
 * belong to the head; that line and the running line number stay in Options_File, where the
 * compiler picks them up. The callback is asked with rising call numbers until it gives a blank
 * name or reaches a limit. Both ways end in Xosetc and Xoeclg.
 */
#include "control/option_readers.hpp"

#include <algorithm>

#include "control/statements.hpp"
#include "messages/line_store.hpp"
#include "messages/text_messages.hpp"

namespace xolner {
namespace {

// A label makes a statement a possible target of a branch, so a labelled SET or STEP ends the
// head. So does a line that is not recognized, which leaves its warning to the compiler.
bool belongs_to_head(const std::optional<Statement>& statement) {
    return statement && statement->label.empty() && (statement->verb == Verb::set || statement->verb == Verb::step);
}

void apply_assignment(Xolner_Model_Information& XMI, const Statement& statement, int line_number) {
    const Operands operands = read_operands(statement);
    if (!operands.warning.empty()) return diagnose(XMI, operands.warning);

    // The cell is dereferenced without a test, which relies on read_operands() giving a warning
    // when there is no cell.
    const Control_Cell& cell = *operands.cell;
    Cell_Value value = operands.second_cell ? cell_value(XMI, operands.second_cell->address) : operands.constant;
    // Both cells are read at this moment, so earlier lines of the head already count: a cell set
    // to 3 and then stepped by 2 ends at 5.
    if (statement.verb == Verb::step) value = stepped(cell_value(XMI, cell.address), value);
    Xosetc(XMI, cell.address, value);
    Xoeclg(XMI, line_number, statement.shown_verb, cell.Cell_Name, value);
}

void refuse_option(Xolner_Model_Information& XMI, std::string_view name, std::string_view reason) {
    Xonmst(XMI, Text_Message::plain_line, Delivery::screen_flushed,
           format_text(" ** Option name ", in_quotes(name), reason));
}

}  // namespace

std::string File_Name_Answer::name() const {
    // The length comes from the callback and is forced into the buffer: -1 gives an empty name,
    // too large a length the whole buffer.
    const int used = std::clamp(length, 0, static_cast<int>(text.size()));
    return std::string(trim_right({text.data(), static_cast<std::size_t>(used)}));
}

Cell_Value Option_Answer::value(Cell_Type type) const {
    if (type == Cell_Type::real) return real;
    if (type == Cell_Type::integer) return integer;
    return logical != 0;
}

std::optional<std::string> Options_File::read_line() {
    std::optional<std::string> line = file.read_line(program_line_width);
    if (line && !Xoctxt(*line)) return line;
    too_large = file.too_large();
    file.close();
    // A line is present here only if it held a NUL, and it is dropped. At the ordinary end the
    // empty line is returned once; the file is closed by then, which ends the loops of the
    // callers.
    if (line || too_large) return std::nullopt;
    return std::string();
}

void Parse_Crcell_Assignments(Xolner_Model_Information& XMI, Options_File& options) {
    while (options.file.is_open()) {
        ++options.line_number;
        const std::optional<std::string> line = options.read_line();
        if (!line) break;
        const Analysed_Line analysed = Xotokn(*line);
        Xonmst(XMI, Text_Message::plain_line, Delivery::screen_flushed, listing_line(options.line_number, analysed));
        if (XMI.failed()) return;
        if (analysed.tokens.empty()) continue;

        const std::optional<Statement> statement = recognize_statement(analysed.tokens);
        if (!belongs_to_head(statement)) {
            // The file stays open on this path, which tells the compiler that there is a program
            // to read and that the pending line counts.
            options.pending_line = *line;
            return;
        }
        apply_assignment(XMI, *statement, options.line_number);
        if (XMI.failed()) return;
    }
    if (options.too_large) return diagnose(XMI, options_file_too_large, /*on_screen=*/true);
    Xonmst(XMI, Text_Message::plain_line, Delivery::screen_flushed);
}

void Xoopcb(Xolner_Model_Information& XMI) {
    if (!XMI.slots.Option) return;
    int refusals = 0;
    // Only the number that the callback sees depends on Base_Zero. The limit counts from
    // first_call, so it is the same for both bases.
    const int first_call = XMI.Base_Zero ? 0 : 1;
    for (int call = first_call; refusals < most_option_refusals; ++call) {
        if (call - first_call == most_option_calls) {
            return Xonmst(XMI, Text_Message::plain_line, Delivery::screen_flushed,
                          format_text(" ** The Option callback has offered ", most_option_calls,
                                      " options. It is asked no more."));
        }
        Xomflu(XMI);
        if (XMI.failed()) return;
        // Declared inside the loop, so nothing from the previous call can pass for an answer to
        // this one.
        Option_Answer answer;
        if (const int error = call_option(XMI, call, answer.real, answer.integer, answer.logical, answer.text)) {
            return Xonmsg(XMI, Message::option_failed, Delivery::screen_flushed, {.P3 = error});
        }
        const std::string name = answer.name();
        if (name.empty()) return;

        if (const Control_Cell* cell = Xofndc(name); cell && cell->settable) {
            // The callback has three places for a value; the type of the cell decides which one is
            // read.
            const Cell_Value value = answer.value(cell->address.type);
            Xosetc(XMI, cell->address, value);
            Xoeclg(XMI, /*line_number=*/0, verb_name(Verb::set), cell->Cell_Name, value);
        } else {
            refuse_option(XMI, name, cell ? " cannot be reset." : " is unknown.");
            ++refusals;
        }
    }
}

}  // namespace xolner

// All text reaches the caller through the line store, in batches handed to the Message callback.
//
// A batch comes with three counts, each of which covers the batch from its first line: the lines for the screen, the
// lines for the document (the log file), and the lines that are messages. So lines with different destinations can
// share a batch only in that order, and each writer flushes what cannot stand before its own line.
#pragma once

#include <string_view>

#include "messages/number_format.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// The blank lines around a line.
enum class Spacing : int { line = 1, blank_before = 2, blank_after = 3, blank_around = 4 };

/// Sends Line_Buffer to the screen at once.
void Xoprsc(Xolner_Model_Information& XMI, Spacing spacing);
/// Adds Line_Buffer to the document. Document lines are held until there are 18.
void Xoprdc(Xolner_Model_Information& XMI, Spacing spacing);
/// Sends Line_Buffer to both the screen and the document at once.
void Xoprbt(Xolner_Model_Information& XMI, Spacing spacing);
/// Hands the pending lines to the Message callback. If that fails, they are lost and Callback_Error is set.
void Xomflu(Xolner_Model_Information& XMI);

/// Formats the fields into Line_Buffer, cut at the end of the line.
void set_line_buffer(Xolner_Model_Information& XMI, std::initializer_list<Field> fields);

// One line built from texts and fields (messages/number_format.hpp). The caller tests the print level.
// Nearly all such calls are traces that are off. `cold` moves their code out of the loops and pages that do the work.
template <class... Items>
[[gnu::cold]] void to_screen(Xolner_Model_Information& XMI, Spacing spacing, const Items&... items) {
    set_line_buffer(XMI, {Field(items)...});
    Xoprsc(XMI, spacing);
}
template <class... Items>
[[gnu::cold]] void to_document(Xolner_Model_Information& XMI, Spacing spacing, const Items&... items) {
    set_line_buffer(XMI, {Field(items)...});
    Xoprdc(XMI, spacing);
}
template <class... Items>
[[gnu::cold]] void to_both(Xolner_Model_Information& XMI, Spacing spacing, const Items&... items) {
    set_line_buffer(XMI, {Field(items)...});
    Xoprbt(XMI, spacing);
}

// A message is one begin, its lines, and one end. It always goes to the document, and to the screen if it is begun so.
void begin_message(Xolner_Model_Information& XMI, bool on_screen);
void write_message_line(Xolner_Model_Information& XMI, std::string_view text);
void end_message(Xolner_Model_Information& XMI, bool flush_now);

/// The length of a blank-padded text as the caller is told it: up to its last non-blank, and at least 1.
int reported_length(std::string_view text);

}  // namespace xolner

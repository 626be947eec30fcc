/*
 * Gathers output lines in Line_Store and passes them on in batches through call_message. For
 * ordinary lines a caller fills Line_Buffer with set_line_buffer and then calls Xoprsc, Xoprdc or
 * Xoprbt, which copy the buffer into the store. Message lines skip the buffer and go straight to
 * the store through write_message_line, between begin_message and end_message. All writers share
 * the store and the three counts in XMI, so each flushes first when its line would overwrite
 * pending lines or put them under a wrong count. Xomflu sends the batch, zeroes the counts and,
 * once a call has failed, discards whatever is written later.
 */
#include "messages/line_store.hpp"

#include <algorithm>

#include "messages/callback_calls.hpp"
#include "platform/standard_output.hpp"

namespace xolner {
namespace {

// The limit is tested after lines are added, so a batch can run past it: 17 held document lines
// plus one with blank_around make 20. The guards in Xoprsc and Xoprbt let up to 18 lines stay
// before append adds at most three, so line_store_size must be at least batch_size + 3. Check that
// relation before raising this number.
constexpr int batch_size = 18;  // lines held before a flush; the store has room for one more message beyond them

/// Appends Line_Buffer and its blank lines after the first `count` lines of the store.
void append(Xolner_Model_Information& XMI, Spacing spacing, int& count) {
    if (spacing == Spacing::blank_before || spacing == Spacing::blank_around) XMI.Line_Store[count++].fill(' ');
    // The line is copied, so Line_Buffer can be refilled while this one still waits in the store.
    XMI.Line_Store[count++] = XMI.Line_Buffer;
    if (spacing == Spacing::blank_after || spacing == Spacing::blank_around) XMI.Line_Store[count++].fill(' ');
}

}  // namespace

// Trims the trailing blanks that padding added and counts what is left. Leading blanks stay in the
// count, so "  abc" followed by blanks gives 5.
int reported_length(std::string_view text) {
    // A line of blanks trims to size 0 and is reported as 1, so a blank line still reaches the
    // callback as a line with some length. The cast is needed because std::max takes two arguments
    // of one type and size() is unsigned.
    return std::max(1, static_cast<int>(trim_right(text).size()));
}

// Replaces the whole buffer, not just the part the new text covers, so nothing of a longer earlier
// line remains. It has to run before the Xopr call that sends the line, as the to_screen,
// to_document and to_both templates do.
void set_line_buffer(Xolner_Model_Information& XMI, std::initializer_list<Field> fields) {
    XMI.Line_Buffer = padded<line_length>(format_fields(fields));
}

// Works on Screen_Count alone and leaves the other two counts at zero, so the line reaches neither
// the document nor the messages.
void Xoprsc(Xolner_Model_Information& XMI, Spacing spacing) {
    // The new line is stored at index Screen_Count. With 5 document lines pending and Screen_Count
    // = 0 it would overwrite the first of them, so they are sent first. Pending messages are
    // caught by the same test, because write_message_line raises Document_Count along with
    // Message_Count.
    if (XMI.Screen_Count > batch_size || XMI.Document_Count > 0) Xomflu(XMI);
    append(XMI, spacing, XMI.Screen_Count);
    // Flushing at once keeps screen output in step with the run, and means that the next writer
    // starts from an empty store.
    Xomflu(XMI);
}

// Unlike the two writers that use the screen, this one leaves its lines pending, so successive
// document lines are sent in one callback call. A caller that needs them out earlier has to call
// Xomflu.
void Xoprdc(Xolner_Model_Information& XMI, Spacing spacing) {
    // After this test the pending lines, if there are any, are for the document alone, and the new
    // one can simply follow them. Messages must leave first even when they are not on the screen.
    if (XMI.Screen_Count > 0 || XMI.Message_Count > 0) Xomflu(XMI);
    append(XMI, spacing, XMI.Document_Count);
    // Tested after the append, so that at most 17 lines wait when the next call comes. That call
    // can add three, giving at most 20.
    if (XMI.Document_Count >= batch_size) Xomflu(XMI);
}

// Stores the line once and lets both counts cover it, so screen and document get the same text
// from a single callback call.
void Xoprbt(Xolner_Model_Information& XMI, Spacing spacing) {
    // One line can belong to both destinations only if both counts stand at the same place. With
    // Screen_Count = 0 and Document_Count = 4, setting both to 5 would also put the four document
    // lines on the screen. Pending messages are sent first as well, so that this line starts a
    // batch without messages.
    if (XMI.Screen_Count != XMI.Document_Count || XMI.Message_Count > 0 || XMI.Screen_Count > batch_size) Xomflu(XMI);
    append(XMI, spacing, XMI.Screen_Count);
    // append moved Screen_Count only. Copying it brings the blank lines under the document count
    // too.
    XMI.Document_Count = XMI.Screen_Count;
    Xomflu(XMI);
}

// Decides whether the new message can join the pending lines or needs a batch of its own. Several
// short messages may share a batch as long as those on the screen come before those that are not.
void begin_message(Xolner_Model_Information& XMI, bool on_screen) {
    // The first test finds document lines that are not messages, the second finds screen lines
    // that are not messages, and the third finds messages kept off the screen that a screen
    // message would pull onto it. With counts of 5 for screen, document and message, a message off
    // the screen may follow: three lines give 5, 8 and 8. A screen message after that needs a
    // flush, since 8 > 5.
    if (XMI.Message_Count != XMI.Document_Count || XMI.Screen_Count > XMI.Message_Count ||
        (on_screen && XMI.Message_Count > XMI.Screen_Count)) {
        Xomflu(XMI);
    }
    // The choice is kept in XMI because write_message_line needs it for each line, and it outlasts
    // a flush in the middle of the message.
    XMI.message_on_screen = on_screen;
}

// Needs a begin_message before it: that call has made the counts fit together and chosen the
// destination. The text is padded to the full line width, or cut there, and Line_Buffer is left
// untouched.
void write_message_line(Xolner_Model_Information& XMI, std::string_view text) {
    if (XMI.Message_Count == line_store_size) Xomflu(XMI);
    XMI.Line_Store[XMI.Message_Count++] = padded<line_length>(text);
    // Assigned rather than incremented, so the two counts are equal after each message line.
    // Xomflu relies on Message_Count never passing Document_Count.
    XMI.Document_Count = XMI.Message_Count;
    // For a message off the screen, Screen_Count stays where earlier screen messages left it, so
    // the callback sees the new lines as document lines only.
    if (XMI.message_on_screen) XMI.Screen_Count = XMI.Message_Count;
}

// Waits until the message is complete before testing the limit, so a message is split only when
// the store itself is full. With 15 lines pending and flush_now false, nothing is sent and the
// next message may join the batch.
void end_message(Xolner_Model_Information& XMI, bool flush_now) {
    if (flush_now || XMI.Message_Count >= batch_size) Xomflu(XMI);
}

void Xomflu(Xolner_Model_Information& XMI) {
    // Message_Count is left out because the writers keep it at or below Document_Count. For counts
    // of 5, 8 and 8 the batch has 8 lines; for a screen line alone, with 1, 0 and 0, it has one.
    const int count = std::max(XMI.Screen_Count, XMI.Document_Count);
    if (count == 0) return;
    // After one failure the callback is not called again while this flag is set, and nothing in
    // this file clears it. The counts are still zeroed, since the writers keep adding lines and
    // would otherwise run past the end of the store.
    if (XMI.message_callback_failed) {
        XMI.Screen_Count = XMI.Document_Count = XMI.Message_Count = 0;
        return;
    }

    // Sized for a full store, so no allocation is needed. Entries from count onwards stay 0. The
    // array lives on the stack, so the pointer passed to call_message is good only until Xomflu
    // returns.
    std::array<int, line_store_size> lengths{};
    // The stored lines are fixed-width and carry no terminating zero, hence the view with an
    // explicit length.
    for (int k = 0; k < count; ++k) lengths[k] = reported_length({XMI.Line_Store[k].data(), line_length});
    const int result = call_message(XMI, XMI.Screen_Count, XMI.Document_Count, XMI.Message_Count, lengths.data());
    // Done before the result is looked at, so the batch is gone whether the call worked or not,
    // and a failed batch is not sent again.
    XMI.Screen_Count = XMI.Document_Count = XMI.Message_Count = 0;

    if (result == 0) return;
    // From here on, each flush takes the discarding branch above.
    XMI.message_callback_failed = true;
    // The usual way out for text has just failed, so the notice goes to standard output directly,
    // and only if the caller has switched that on.
    if (XMI.Stdout_Flag == 1) {
        write_to_standard_output(format_text(" ** Fatal error ** Message routine returned Error=", result));
    }
    // Reached with a nonzero result only, so a successful call leaves the stored error as it was.
    // It runs whether or not the notice was printed.
    keep_callback_error(XMI, result);
}

}  // namespace xolner

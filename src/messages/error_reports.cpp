/*
 * Sends errors and progress to the caller directly, after Xomflu has flushed the waiting lines.
 * The column and row reports go through Xoerel, which skips what the dual option added and
 * converts numbers to the caller's base. Xopvts builds on these and also records the structural
 * error in the solver's state.
 */
#include "messages/error_reports.hpp"

#include "messages/callback_calls.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"

namespace xolner {
namespace {

/// The position of a Jacobian entry as ReadMatrix gave it, before the dual option put its own entries in between.
int original_position(const Xolner_Model_Information& XMI, int position) {
    if (!XMI.COLS.defined()) return position;
    int added = 0;
    // If entries 3 and 7 are hidden, position 10 becomes 8. Position 0, for none, skips the loop
    // and stays 0.
    for (int e = 1; e < position; ++e) added += is_hidden_from_caller(XMI, XMI.RNUM(e), XMI.CNUM(e));
    return position - added;
}

}  // namespace

void Xosyse(Xolner_Model_Information& XMI, int number, Severity severity) {
    Xomflu(XMI);
    const std::string text = format_text(" **** System Error Number", I(5, number));
    XMI.Line_Store[0] = padded<line_length>(text);
    const int length = reported_length(text);
    // A message callback that has failed is not called again, but a fatal error still sets the
    // termination code.
    if (!XMI.message_callback_failed) {
        call_message(XMI, /*screen_count=*/1, /*document_count=*/1, /*message_count=*/1, &length);
    }
    if (severity == Severity::fatal) XMI.Termination_Code = system_error_code;
}

void Xoercl(Xolner_Model_Information& XMI, int column, std::string_view text) {
    Xoerel(XMI, column, /*row=*/0, /*position=*/0, text);
}

void Xoerrw(Xolner_Model_Information& XMI, int row, std::string_view text) {
    Xoerel(XMI, /*column=*/0, row, /*position=*/0, text);
}

void Xoerel(Xolner_Model_Information& XMI, int column, int row, int position, std::string_view text) {
    if (is_hidden_from_caller(XMI, row, column)) return;
    position = original_position(XMI, position);
    Xomflu(XMI);
    const int result =
        call_errmsg(XMI, to_caller_base(XMI, row), to_caller_base(XMI, column), to_caller_base(XMI, position), text);
    if (result != 0) Xonmsg(XMI, Message::errmsg_failed, Delivery::screen_flushed, {.P3 = result});
}

void Xopvts(Xolner_Model_Information& XMI, int row, int column, int position) {
    constexpr std::string_view text = "Pivot too small.";
    Xonmsg(XMI, Message::pivot_too_small, Delivery::screen_flushed);
    if (position == 0) {
        Xoerrw(XMI, row, text);
        // If the first report fails the solve, the state below stays unset.
        if (XMI.failed()) return;
        Xoercl(XMI, column, text);
    } else {
        Xoerel(XMI, column, row, position, text);
    }
    XMI.LJSTAT = State::structural_error;
    XMI.LSNODU = true;
    XMI.Feasibility_Stop = true;
    XMI.LJSQRW = row;
    XMI.LJSQCL = column;
    XMI.LBRANCH = branch::infeasible;
}

void Xoprog(Xolner_Model_Information& XMI, const Progress_Report& report, View<const double> point) {
    if (!XMI.slots.Progress) return;
    Xomflu(XMI);

    const bool scaled = XMI.LSSCAL && XMI.CSCL.defined();
    XMI.progress_point.resize(XMI.LJNSTR);
    // The view counts from 1 and the vector from 0. Scaled values are multiplied by their column
    // scale to return to the caller's units.
    for (int j = 1; j <= XMI.LJNSTR; ++j) XMI.progress_point[j - 1] = scaled ? point(j) * XMI.CSCL(j) : point(j);
    if (call_progress(XMI, report.integers, report.reals, XMI.progress_point.data()) != 0) XMI.LSUSTP = true;
}

}  // namespace xolner

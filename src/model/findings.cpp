/*
 * Words the reports on a model's faults and limits how many are sent. The count of reported
 * Jacobian entries lives in the record, where before_entry clears it and report_jacobian_entry
 * raises it.
 */
#include "model/findings.hpp"

#include "messages/error_reports.hpp"
#include "model/variables.hpp"

namespace xolner {

void Findings::report(Message detail, int first, int second) {
    // Counted even when XMI has already failed and nothing is sent, so none() still turns false.
    ++count_;
    if (XMI.failed()) return;
    if (count_ == 1) Xonmsg(XMI, heading_, Delivery::screen);
    Xonmsg(XMI, detail, Delivery::document_flushed, {.P3 = first, .P4 = second});
}

void report_jacobian_entry(Xolner_Model_Information& XMI, int row, int position, std::string_view text) {
    // With LFEMSG at 3, earlier counts of 0 to 2 report the entry, 3 sends the notice once, and
    // later ones stay silent.
    const int earlier_reports = XMI.Derivative_Report_Count++;
    if (earlier_reports < XMI.LFEMSG) {
        Xoerel(XMI, XMI.CNUM(position), row, position, text);
    } else if (earlier_reports == XMI.LFEMSG) {
        Xonmsg(XMI, Message::further_messages_skipped, Delivery::document_flushed, {.P3 = XMI.LFEMSG});
    }
}

void Derivative_Limit_Headlines::before_entry(int row) {
    const bool objective = row == objective_row(XMI);
    bool& sent = objective ? objective_sent_ : other_sent_;
    // due_ was fixed at construction, so setting LSDOME for one kind does not hold back the
    // headline of the other.
    if (!due_ || sent) return;
    sent = true;
    XMI.LSDOME = true;
    XMI.Derivative_Report_Count = 0;
    if (objective) {
        const Message headline =
            initial_ ? Message::initial_objective_derivative_too_large : Message::objective_derivative_too_large;
        Xonmsg(XMI, headline, Delivery::screen_flushed, {.P1 = largest_derivative(XMI, row)});
        return;
    }
    const Message headline = initial_ ? Message::initial_derivative_too_large : Message::derivative_too_large;
    Xonmsg(XMI, headline, Delivery::screen, {.P1 = XMI.RTMAXJ});
    Xonmsg(XMI, Message::hint_increase_rtmaxj, Delivery::document_flushed);
}

// Must run once per vector: under Base_Zero a second call would shift the indices again.
void convert_from_caller_base(const Xolner_Model_Information& XMI, View<int> indices, int count) {
    if (!XMI.Base_Zero) return;
    for (int k = 1; k <= count; ++k) ++indices(k);
}

}  // namespace xolner

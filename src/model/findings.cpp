#include "model/findings.hpp"

#include "messages/error_reports.hpp"

namespace xolner {

void Findings::report(Message detail, int first, int second) {
    ++count_;
    if (XMI.failed()) return;
    if (count_ == 1) Xonmsg(XMI, heading_, Delivery::screen);
    Xonmsg(XMI, detail, Delivery::document_flushed, {.P3 = first, .P4 = second});
}

void report_jacobian_entry(Xolner_Model_Information& XMI, int row, int position, std::string_view text) {
    const int earlier_reports = XMI.Derivative_Report_Count++;
    if (earlier_reports < XMI.LFEMSG) {
        Xoerel(XMI, XMI.CNUM(position), row, position, text);
    } else if (earlier_reports == XMI.LFEMSG) {
        Xonmsg(XMI, Message::further_messages_skipped, Delivery::document_flushed, {.P3 = XMI.LFEMSG});
    }
}

void convert_from_caller_base(const Xolner_Model_Information& XMI, View<int> indices, int count) {
    if (!XMI.Base_Zero) return;
    for (int k = 1; k <= count; ++k) ++indices(k);
}

}  // namespace xolner

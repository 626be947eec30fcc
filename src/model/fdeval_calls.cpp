#include "model/fdeval_calls.hpp"

#include <cmath>

#include "messages/callback_calls.hpp"
#include "messages/error_reports.hpp"
#include "messages/numbered_messages.hpp"
#include "model/kept_point.hpp"

namespace xolner {
namespace {

/// There is a spare word in front, because the column list of a value call may hold 0 under BASE 1 too.
double* discarded_derivatives(Xolner_Model_Information& XMI) {
    std::vector<double>& storage = XMI.model.discarded_derivatives;
    storage.resize(static_cast<std::size_t>(XMI.LJNSTR) + 1);
    return storage.data() + 1;
}

inline void call(FDEval_Calls& calls, Evaluation mode, int row, double& g, double* jacobian, const int* columns,
                 int count) {
    Xolner_Model_Information& XMI = calls.XMI;
    if (time_limit_passed(XMI)) return;  // reading the clock costs far less than a call
    const int result = call_fdeval(XMI, calls.x.data(), g, jacobian, to_caller_base(XMI, row), columns, mode,
                                   calls.ignore_errors, calls.error_count, calls.new_point, XMI.LJOSTR, count);
    if (result != 0) {
        Xonmsg(XMI, Message::fdeval_failed, Delivery::screen_flushed, {.P3 = result});
    } else if (std::isnan(g) && calls.error_count == 0) {
        calls.error_count = 1;
    }
}

}  // namespace

void FDEval_Calls::value(int row, double& g, const int* columns, int column_count) {
    call(*this, Evaluation::value, row, g, discarded_derivatives(XMI), columns, column_count);
}

void FDEval_Calls::derivatives(int row, int column_count) {
    call(*this, Evaluation::derivatives, row, discarded_value, XMI.JACR.data(), XMI.JCNM.data(), column_count);
}

}  // namespace xolner

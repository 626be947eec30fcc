/*
 * Elapsed seconds come from a system count that starts again after its maximum. Xoclst must run
 * first, because Xoclel subtracts the start it stores and adds the wraps gathered since.
 */
#include "messages/wall_clock.hpp"

#include <algorithm>
#include <cstdint>

#include "messages/line_store.hpp"

namespace xolner {

void Xoclst(Xolner_Model_Information& XMI) {
    const Clock_Reading now = XMI.read_clock();
    XMI.Clock_Start = static_cast<double>(now.count) / now.rate;
    XMI.Clock_Wrap = 0.0;
    XMI.Clock_Last_Count = now.count;
    XMI.Clock_Wrap_Threshold = std::max(10, std::min(now.rate, now.max / 1000));
}

double Xoclel(Xolner_Model_Information& XMI) {
    const Clock_Reading now = XMI.read_clock();
    // Only a fall larger than the threshold counts as a wrap: with a rate of 1000 and a maximum of
    // 2000000 it is 1000, so falling by 5 adds nothing.
    if (std::int64_t{XMI.Clock_Last_Count} - now.count > XMI.Clock_Wrap_Threshold) {
        XMI.Clock_Wrap += static_cast<double>(now.max) / now.rate;
    }
    XMI.Clock_Last_Count = now.count;
    return static_cast<double>(now.count) / now.rate - XMI.Clock_Start + XMI.Clock_Wrap;
}

bool Xotlim(Xolner_Model_Information& XMI) {
    return Xoclel(XMI) > XMI.RVTIME;
}

void Stopwatch::report(std::string_view label) const {
    if (running_) to_document(XMI, Spacing::line, label, F(8, 3, seconds()), " Seconds");
}

}  // namespace xolner

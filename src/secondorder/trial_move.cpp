/*
 * Splits the move that a model step has left in XSOL into a starting point and a direction, and
 * bounds the ratio test and line search that follow.
 */
#include "secondorder/trial_move.hpp"

#include <algorithm>
#include <cmath>

namespace xolner {

void turn_move_into_tangent(Xolner_Model_Information& XMI) {
    for (int j = 1; j <= XMI.LJNCOL; ++j) {
        XMI.X2(j) = XMI.XSOL(j) - XMI.XSLP(j);
        XMI.XSOL(j) = XMI.XSLP(j);
    }
}

void list_all_rows(Xolner_Model_Information& XMI) {
    XMI.LKNSOL = XMI.LJNROW - XMI.LKPPTR;
    for (int k = 1; k <= XMI.LKNSOL; ++k) XMI.HLP1(k) = XMI.RNTO(XMI.LKPPTR + k);
}

void list_whole_tangent(Xolner_Model_Information& XMI) {
    list_all_rows(XMI);
    XMI.RTMXUC = 0.0;
    // X2 goes by variable, so RWCL leads from a listed row to its basic variable.
    for (int k = 1; k <= XMI.LKNSOL; ++k) XMI.RTMXUC = std::max(XMI.RTMXUC, std::abs(XMI.X2(XMI.RWCL(XMI.HLP1(k)))));
}

void cut_at_full_step(Xolner_Model_Information& XMI) {
    if (XMI.RVTHE3 > 1.0) {
        XMI.RVTHE3 = 1.0;
        XMI.LJCLCR = 0;
    }
}

}  // namespace xolner

/*
 * Moves each slack against its row's residual until the residual is gone or a bound stops it.
 */
#include "feasibility/slack_placement.hpp"

namespace xolner {

void absorb_residual(Xolner_Model_Information& XMI, int row) {
    const int slack = XMI.LJNSTR + row;
    const double residual = XMI.GRES(row);
    const double value = XMI.XSOL(slack);
    const double target = value - residual;
    const bool falls = residual >= 0.0;
    const double bound = falls ? XMI.XMIN(slack) : XMI.XMAX(slack);
    if (falls ? target >= bound : target <= bound) {
        XMI.XSOL(slack) = target;
        XMI.GRES(row) = 0.0;
    } else {
        XMI.XSOL(slack) = bound;
        // What the slack could not take up stays in the row. With value 3, residual 5 and lower
        // bound 0, the target is -2; the slack stops at 0 and the residual becomes 2.
        XMI.GRES(row) = bound + residual - value;
    }
}

void Set_Slacks_In_Bounds(Xolner_Model_Information& XMI) {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        if (XMI.LJNSTR + row != XMI.LJCLCR) absorb_residual(XMI, row);
    }

    if (XMI.LJPHAS != Phase::newton) return;
    for (int position = XMI.LKNPRE + 1; position <= XMI.LKPPTR; ++position) XMI.GRES(XMI.RNTO(position)) = 0.0;
}

}  // namespace xolner

#include "feasibility/slack_placement.hpp"

namespace xolner {

void Set_Slacks_In_Bounds(Xolner_Model_Information& XMI) {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const int slack = XMI.LJNSTR + row;
        if (slack == XMI.LJCLCR) continue;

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
            XMI.GRES(row) = bound + residual - value;
        }
    }

    if (XMI.LJPHAS != Phase::newton) return;
    for (int position = XMI.LKNPRE + 1; position <= XMI.LKPPTR; ++position) XMI.GRES(XMI.RNTO(position)) = 0.0;
}

}  // namespace xolner

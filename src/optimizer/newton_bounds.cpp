#include "optimizer/newton_bounds.hpp"

#include <algorithm>
#include <cmath>

#include "basis/ratio_tests.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "model/variables.hpp"

namespace xolner {
namespace {

constexpr int zero_step = 1317;  // system error

/// Finds the first bound crossing in one pass: each variable is tested at the factor that the earlier ones have left.
class Crossing_Scan {
public:
    Crossing_Scan(Xolner_Model_Information& record, Blocking_Variable start) : XMI(record), blocking_(start) {}

    /// Offers the variable at a basis position, which has moved by `Dx`. Returns whether it now blocks.
    bool offer(int position, double Dx) {
        const int j = XMI.CBTO(position);
        const bool rising = Dx > 0.0;
        const double bound = rising ? XMI.XMAX(j) : XMI.XMIN(j);
        const double widened = rising ? bound + XMI.CLMX(j) : bound - XMI.CLMX(j);
        const double proposed = XMI.X1(j) + blocking_.Thetaf * Dx;
        if (!(rising ? proposed >= widened : proposed <= widened)) return false;

        // In a tie the larger move, which is the better pivot, wins.
        if (proposed == widened && std::abs(Dx) <= Dxcr) {
            if (XMI.LONEWT >= 3) {
                to_document(XMI, Spacing::line, "Column", j, " exactly at bound. Is skipped since Dx=", std::abs(Dx),
                            " is less than Dxcr=", Dxcr);
            }
            return false;
        }
        blocking_ = {j, position, (widened - XMI.X1(j)) / Dx};
        Dxcr = std::abs(Dx);
        XMI.RVBDCR = bound;
        if (XMI.LONEWT >= 3) trace_blocking();
        return true;
    }

    const Blocking_Variable& blocking() const { return blocking_; }

private:
    void trace_blocking() const {
        const int j = blocking_.column;
        to_document(XMI, Spacing::line, "Column", j, " with base value", XMI.X1(j));
        to_document(XMI, Spacing::line, "proposed value", XMI.XSOL(j), " Clmx=", XMI.CLMX(j));
        to_document(XMI, Spacing::line, "and bound", XMI.RVBDCR);
        to_document(XMI, Spacing::line, "reduces the step to", blocking_.Thetaf, " Indx=", blocking_.position);
    }

    Xolner_Model_Information& XMI;
    Blocking_Variable blocking_;
    double Dxcr = 0.0;  // the size of the blocking variable's move
};

/// A slack that stays within this is only absorbing residual.
double slack_noise(const Xolner_Model_Information& XMI) {
    return std::max(0.1 * XMI.RTNEW, XMI.RTNWMJ);
}

/// A variable that moves no further than this would be too small a pivot to block.
double insignificant_move(const Xolner_Model_Information& XMI, int j) {
    return std::max(XMI.RTPIVN, XMI.CLMX(j));
}

void trace_start(Xolner_Model_Information& XMI, double Thetaf, double Epslim) {
    const int j = XMI.LJCLCR;
    to_document(XMI, Spacing::line, "Xonwta: Initial Thetaf=", Thetaf, " and LJCLCR=", j);
    if (j == 0) return;
    to_document(XMI, Spacing::line, "Xsol=", XMI.XSOL(j), ",  X1  =", XMI.X1(j));
    to_document(XMI, Spacing::line, "Xmin=", XMI.XMIN(j), ",  Xmax=", XMI.XMAX(j));
    to_document(XMI, Spacing::line, "Clmx=", XMI.CLMX(j), " Epslim=", Epslim, " RTPIVN=", XMI.RTPIVN);
}

}  // namespace

Blocking_Variable Xonwta(Xolner_Model_Information& XMI) {
    if (XMI.RVTHE3 == 0.0) {
        to_document(XMI, Spacing::line, "RVTHE3=0.D0");
        Xosyse(XMI, zero_step);
        return {};
    }
    const double Epslim = slack_noise(XMI);
    Blocking_Variable start{.Thetaf = step_stretch_limit};
    if (XMI.LJCLSB != 0 && !superbasic_meets_no_bound(XMI) && XMI.RVTHMA / XMI.RVTHE3 <= step_stretch_limit) {
        start = {.column = XMI.LJCLSB, .Thetaf = XMI.RVTHMA / XMI.RVTHE3};
        XMI.RVBDCR = XMI.RVBDSB;
    }
    if (XMI.LONEWT >= 3) trace_start(XMI, start.Thetaf, Epslim);

    Crossing_Scan scan(XMI, start);
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) {
        const int j = XMI.CBTO(k);
        XMI.XSOL(j) -= XMI.GRES(XMI.RNTO(k));
        const double Dx = XMI.XSOL(j) - XMI.X1(j);
        if (is_slack(XMI, j) && std::abs(Dx) <= Epslim) continue;
        const bool blocks = std::abs(Dx) > insignificant_move(XMI, j) && scan.offer(k, Dx);
        if (blocks && XMI.LONEWT >= 3) to_document(XMI, Spacing::line, "Dx=", Dx);
    }

    Blocking_Variable blocking = scan.blocking();
    const int j = blocking.column;
    if (j == 0) {
        XMI.RVTHMX = 1.01f * XMI.RVTHE3;
        if (XMI.LONEWT >= 3) to_document(XMI, Spacing::line, "ATBND changed to FALSE.");
        return blocking;
    }
    if (XMI.BASC(j) == status::basic) blocking.Thetaf = (XMI.RVBDCR - XMI.X1(j)) / (XMI.XSOL(j) - XMI.X1(j));
    // The floor keeps a blocked step from shrinking too far; it must not make the step longer than it was, or each
    // blocked trial would multiply the step by it and a line search could go on for ever out there.
    const double floor = std::min(XMI.RVSTLN, 1.0);
    if (blocking.Thetaf < floor) {
        XMI.LSSTLN = true;
        blocking.Thetaf = floor;
    }
    return blocking;
}

Blocking_Variable Xonwtb(Xolner_Model_Information& XMI, bool corrected, bool& Linear) {
    if (XMI.LONEWT >= 2) {
        if (corrected) {
            to_document(XMI, Spacing::line, "Xonwtb: No Updating in loop.");
        } else {
            to_document(XMI, Spacing::line, "Xonwtb: Updating in 104 loop. Linear=", Linear);
        }
    }
    const double Epslim = slack_noise(XMI);
    Crossing_Scan scan(XMI, {});
    for (int k = XMI.LKPPTR + 1; k <= XMI.LJNROW; ++k) {
        const int j = XMI.CBTO(k);
        if (!corrected) XMI.XSOL(j) -= XMI.GRES(XMI.RNTO(k));
        const double x = XMI.XSOL(j);
        const bool above = x > XMI.XMAX(j);
        if (!above && !(x < XMI.XMIN(j))) continue;

        const double outward = above ? 1.0 : -1.0;
        const double bound = above ? XMI.XMAX(j) : XMI.XMIN(j);
        const double Dx = x - XMI.X1(j);
        const bool large = (!is_slack(XMI, j) || outward * x > Epslim) && outward * x > outward * bound + XMI.CLMX(j);
        if (large) Linear = true;
        if (large && outward * Dx > insignificant_move(XMI, j)) {
            scan.offer(k, Dx);
        } else {
            XMI.XSOL(j) = bound;
        }
    }
    return scan.blocking();
}

}  // namespace xolner

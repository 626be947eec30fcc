/*
 * Runs the tightening iterations of Xotigh at the current point and turns their outcome into
 * instructions for the main loop. Xotidr notes the phase on entry, calls Xotigh and leaves early
 * on errors. Otherwise a failed run goes to return_to_phase_zero and a successful one to
 * accept_tightened_point, and both use the entry phase to tell which objective target and Newton
 * tolerance to hold. The answer travels partly in the returned Phase_Change and partly in flags of
 * the shared record, such as LSNWIN, LSTGOK and LBINVR.
 */
#include "optimizer/accuracy_check.hpp"

#include <algorithm>
#include <cmath>

#include "basis/reduced_gradient.hpp"
#include "messages/iteration_log.hpp"
#include "messages/line_store.hpp"
#include "optimizer/relaxed_rows.hpp"
#include "optimizer/tightening.hpp"

namespace xolner {
namespace {

template <class... Items>
void trace(Xolner_Model_Information& XMI, const Items&... items) {
    if (XMI.LOXLNR > 0) to_document(XMI, Spacing::line, items...);
}

void trace_reasons(Xolner_Model_Information& XMI) {
    if (XMI.RTOBJE > XMI.RTOBJT) {
        trace(XMI, " The tolerance on the current objective =", E(18, 10, XMI.RTOBJE));
        trace(XMI, " which is greater than the new level =", X(3), E(18, 10, XMI.RTOBJT));
    }
    if (XMI.RVGMAX > XMI.RTNEW) {
        trace(XMI, " The current maximum residual =", X(8), E(18, 10, XMI.RVGMAX));
        trace(XMI, " is greater than the Newton tolerance =", E(18, 10, XMI.RTNEW));
    }
    trace(XMI, " so Xotigh is called to produce a more accurate solution.");
}

/// Gives the relaxed slacks their bounds again, and turns their violations back into residuals.
void end_relaxation(Xolner_Model_Information& XMI) {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const int side = XMI.IFSL(row);
        if (side == 0) continue;
        const int slack = XMI.LJNSTR + row;
        Real_Vector& violated_bounds = side > 0 ? XMI.XMAX : XMI.XMIN;
        // A relaxed slack goes back to a bound of zero on its violated side. With side 1 and a
        // slack at 0.3, XMAX becomes 0, GRES falls by 0.3 and the slack is set to 0.
        violated_bounds(slack) = 0.0;
        if (side * XMI.XSOL(slack) > 0.0) {
            XMI.GRES(row) -= XMI.XSOL(slack);
            XMI.XSOL(slack) = 0.0;
        }
    }
    Xoirgr(XMI);
}

// After a setback the Newton tolerance stays at its present level until the objective has passed a target beyond its
// present value. Otherwise the same loose steps could lead to the same setback.

void hold_tolerance_of_phase_two(Xolner_Model_Information& XMI, double margin) {
    // The minimum lets repeated setbacks only lower the target. With RVOBJO = 100, RVOBJB = 50 and
    // a margin of 0.02, the target is at most 99.
    XMI.RVOBJS = std::min(XMI.RVOBJS, XMI.RVOBJO - margin * XMI.RVOBJB);
    XMI.RTNWMC = XMI.RTNWMA / XMI.RTNWMB * XMI.RTNEW;
}

void hold_tolerance_of_phase_one(Xolner_Model_Information& XMI) {
    XMI.RVINFS = std::min(XMI.RVINFS, 0.98 * XMI.RVOBJO);
    XMI.RTNWMD = XMI.RTNWMA / XMI.RTNWMB * XMI.RTNEW;
    if (XMI.LORHES > 0 || XMI.LOXLNR > 0 || XMI.LOTIGH > 0) {
        to_document(XMI, Spacing::line, "RVINFS redefined as", XMI.RVINFS, ". RTNWMD=", XMI.RTNWMD);
    }
}

void report_loss_of_feasibility(Xolner_Model_Information& XMI) {
    to_both(XMI, Spacing::blank_before, " ** Loss of feasibility while tightening tolerances - Return to phase 0.");
    request_log_headers(XMI);
}

Phase_Change return_to_phase_zero(Xolner_Model_Information& XMI, Phase entry_phase) {
    XMI.LJSTAT = State::model_read;
    if (XMI.LKNINF > 0) end_relaxation(XMI);
    trace(XMI, " Xotigh did not converge.");
    trace(XMI, " Restart the procedure from a new first feasible solution.");
    if (entry_phase == Phase::feasible) {
        // The float literal widens to slightly less than the double 0.02 in
        // accept_tightened_point, so exchanging them changes the target in its last digits.
        hold_tolerance_of_phase_two(XMI, 0.02f);
        report_loss_of_feasibility(XMI);
    } else {
        hold_tolerance_of_phase_one(XMI);
    }
    return {.Toph0 = true};
}

Phase_Change accept_tightened_point(Xolner_Model_Information& XMI, Phase entry_phase) {
    // Remembers that the tolerance is already minimal, which lets the next Xotidr at this point
    // return without running Xotigh.
    XMI.LSMINT = XMI.RTNEW <= XMI.RTNWMJ;
    if (XMI.LJPHAS == entry_phase) {
        if (!XMI.LSNWIN) trace(XMI, " Xotigh produced a new and more accurate solution.");
    } else if (entry_phase == Phase::feasible) {
        hold_tolerance_of_phase_two(XMI, 0.02);
        to_document(XMI, Spacing::line, "RVOBJS redefined as", XMI.RVOBJS, ". RTNWMC=", XMI.RTNWMC);
        report_loss_of_feasibility(XMI);
    } else {
        hold_tolerance_of_phase_one(XMI);
    }

    if (XMI.LJPHAS == Phase::infeasible) {
        Xoupsl(XMI);
        // These exits come before the requests below, so LBINVR, LSREDG and LSBSOK keep their
        // values when Xoupsl meets an error or starts phase 2.
        if (XMI.evaluation_failed() || XMI.LJSTAT == State::out_of_range) return {};
        if (XMI.LJPHAS == Phase::feasible) return {.Toph2 = true};
    }

    XMI.LBINVR = Reason::refactorize;
    // The reduced gradient stays valid only if neither the point nor the basis has changed.
    XMI.LSREDG = XMI.LSREDG && XMI.LSNWIN && XMI.LSTGOK;
    if (!XMI.LSTGOK) return {};
    XMI.LSBSOK = false;
    if (XMI.LOXLNR > 0) {
        trace(XMI,
              XMI.LSNWIN ? " The old solution satisfied the stricter criteria." : " A different solution was found.");
        trace(XMI, " Tolerance on objective =", E(18, 10, XMI.RTOBJE));
    }
    return {};
}

}  // namespace

Phase_Change Xotidr(Xolner_Model_Information& XMI) {
    if (XMI.LOXLNR > 0) trace_reasons(XMI);
    // Set before the early return, because callers read both flags there too: nothing has moved
    // and the basis is the same.
    XMI.LSNWIN = XMI.LSTGOK = true;
    if (XMI.LSMINT) {
        trace(XMI, " Xotigh is not called. Was called with minimal tolerances in same point.");
        return {};
    }

    // Xotigh can change LJPHAS, so the phase must be saved before the call.
    const Phase entry_phase = XMI.LJPHAS;
    XMI.LSTGRN = true;
    const bool Tight_Failed = !Xotigh(XMI);
    if (XMI.failed()) return {};
    XMI.LSTGRN = XMI.LSDOTI = false;
    // RTOBJE is compared with RTOBJT as a magnitude; a negative value would pass any positive
    // level.
    XMI.RTOBJE = std::abs(XMI.RTOBJE);
    // Errors take precedence over the result of Xotigh, so that a run cut short by one is neither
    // accepted nor sent back to phase 0.
    if (XMI.evaluation_failed() || !XMI.LSSPAC || XMI.LJSTAT == State::out_of_range) return {};
    return Tight_Failed ? return_to_phase_zero(XMI, entry_phase) : accept_tightened_point(XMI, entry_phase);
}

}  // namespace xolner

/*
 * Moves the optimizer between its direction-finding modes by rewriting LMSMOD and the counters,
 * limits and flags in the shared record that the new mode starts from. SLP and SQP are entered
 * through one helper, steepest descent and the way back from SQP through another. Xorint alone
 * also builds data: it judges the last step, compares the superbasics with their limit, clears
 * RHES and only then writes a diagonal scaled from that step. Nothing is returned, so a caller
 * reads a refusal from LMSMOD, and a failure from failed() and LSSPAC.
 */
#include "optimizer/mode_switches.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/vector_stack.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "messages/wall_clock.hpp"
#include "optimizer/line_search.hpp"
#include "optimizer/objective_phase.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/reduced_hessian.hpp"

namespace xolner {
namespace {

bool tracing_switches(const Xolner_Model_Information& XMI) {
    return XMI.LORHES > 0 || XMI.LOXLNR > 0;
}

void trace_switch(Xolner_Model_Information& XMI, const char* text) {
    if (tracing_switches(XMI)) to_document(XMI, Spacing::line, text);
}

// `start_time` must be a reading of the clock behind Xoclel, because the time printed is their
// difference.
void trace_timed_switch(Xolner_Model_Information& XMI, const char* text, double start_time) {
    if (tracing_switches(XMI)) to_document(XMI, Spacing::line, text, F(10, 3, Xoclel(XMI) - start_time), " Seconds");
}

bool has_second_derivatives(const Xolner_Model_Information& XMI) {
    return XMI.Use_2DLagr || XMI.Use_2DDir;
}

/// SLP and SQP take their directions from a subproblem, and make few and long iterations.
void enter_subproblem_mode(Xolner_Model_Information& XMI, Mode mode) {
    XMI.LMSMOD = mode;
    XMI.LFILGC = XMI.LFILOS;
    XMI.RVLMDO = XMI.RVDOBM;
    XMI.RVLIDO = 0.0;
    XMI.LSANFL = true;
}

void enter_gradient_mode(Xolner_Model_Information& XMI, Mode mode) {
    XMI.LMSMOD = mode;
    XMI.LFILGC = XMI.LFILOG;
    // The new mode must be judged by its own steps. An old LKMIDL at LFMIDL, which can be what
    // ended SLP, could otherwise send steepest descent straight on to Xorint.
    XMI.LKMXST = XMI.LKMIDL = 0;
    renew_phase_1_objective(XMI);
}

void enter_steepest_descent(Xolner_Model_Information& XMI) {
    XMI.RVHSSM = XMI.RVHSSC = 1.0;
    XMI.LSANFL = XMI.LSLINR;
    enter_gradient_mode(XMI, Mode::steepest_descent);
}

/// Whether the last step says too little of the curvature. Each further interior step lowers the threshold.
bool step_too_short_for_hessian(const Xolner_Model_Information& XMI) {
    if (XMI.RVTHOP > 0.0 && XMI.LSONDS) return false;
    // With LKMIDL two above LFMIDL the threshold is Root_Epsilon / 16. A step of zero stays below
    // any positive threshold and is refused, which keeps the division by RVTHOP in
    // estimate_hessian_diagonal defined.
    const double threshold = std::pow(0.25, XMI.LKMIDL - XMI.LFMIDL) * XMI.Root_Epsilon;
    return std::max(-XMI.RVSLOP, 1.0) * XMI.RVTHOP <= threshold;
}

void warn_of_too_many_superbasics(Xolner_Model_Information& XMI) {
    // LSTMSB limits the warning to once while it stays set, however often the switch is tried
    // again.
    if (XMI.LSTMSB) return;
    XMI.LSTMSB = true;
    Xonmsg(XMI, Message::too_many_superbasics, Delivery::screen, {.P3 = XMI.LFNSUP});
    Xonmsg(XMI, Message::hint_memory_increase, Delivery::document_flushed);
}

/// Makes RHES a factor of zeros for the present superbasics, or clears LSSPAC.
void clear_hessian_factor(Xolner_Model_Information& XMI) {
    const std::int64_t size = packed_size(XMI.LKNSUP);
    XMI.LKRHLN = to_integer(static_cast<double>(size));
    if (XMI.RHES.length() < size) {
        Xorcha(XMI, XMI.RHES, size - XMI.RHES.length());
        Xorupd(XMI);
        if (XMI.failed() || !XMI.LSSPAC) return;
    }
    // The diagonal is all that gets written next, so entries left from an earlier factor would
    // survive off it without this fill.
    XMI.RHES.fill(0.0, XMI.LKRHLN);
}

/// Sets the diagonal from the last step length, and rescales that step so that it keeps its displacement.
void estimate_hessian_diagonal(Xolner_Model_Information& XMI) {
    constexpr double largest_scale = 1000.0;
    double scale = std::sqrt(1.0 / XMI.RVTHOP);
    double step = 1.0;
    // The cap takes effect for steps below 1e-6. RVTHOP = 0.25 gives scale 2, step 1 and stretch
    // 0.25; RVTHOP = 1e-8 would give scale 10000, so it is cut to 1000, with step 0.01 and stretch
    // 1e-6. In both cases step times stretch equals the old RVTHOP.
    if (scale > largest_scale) {
        step = square(largest_scale) * XMI.RVTHOP;
        scale = largest_scale;
    }
    const double stretch = XMI.RVTHOP / step;
    for (int k = 1; k <= XMI.LKNSUP; ++k) {
        // The factor enters the Hessian squared, hence the fourth root: the diagonal there becomes
        // sqrt(ANRM) * scale^2, which without the cap is sqrt(ANRM) / RVTHOP.
        XMI.RHES(packed_index(k, k)) = std::sqrt(std::sqrt(XMI.ANRM(XMI.RGFR(k)))) * scale;
        XMI.DIR(k) *= stretch;
    }
    XMI.RVSLOP *= stretch;
    XMI.RVDIRM *= stretch;
    XMI.RVTHOP = step;
}

}  // namespace

void Xosdsl(Xolner_Model_Information& XMI) {
    if (!XMI.LSESLP) {
        XMI.LFILGC = XMI.LFILOG;
        return;
    }
    enter_subproblem_mode(XMI, Mode::slp);
    // The main loop leaves SLP when LKBSLP has reached LFBSLP and LFSLPI is 0, so both are set
    // afresh on entry.
    XMI.LKBSLP = 0;
    XMI.LFSLPI = XMI.LFSLPN;
    XMI.LSSLPN = true;
    trace_switch(XMI, " Switch from Steepest Descent to SLP");
}

void Xoslsd(Xolner_Model_Information& XMI) {
    enter_steepest_descent(XMI);
    trace_switch(XMI, " Switch from SLP to Steepest Descent.");
}

void Xoqnsd(Xolner_Model_Information& XMI) {
    enter_steepest_descent(XMI);
    trace_switch(XMI, " Switch from Quasi Newton to Steepest Descent.");
}

void Xoqnsq(Xolner_Model_Information& XMI) {
    if (XMI.LSESQP && has_second_derivatives(XMI)) {
        enter_subproblem_mode(XMI, Mode::sqp);
        XMI.LKBSQP = 0;
        XMI.LFSQPI = XMI.LFSQPS;
        XMI.LFSQPB = 2;
        XMI.LSNEGC = true;
        XMI.LSSAME = true;
        XMI.RTNMSS = XMI.RVINFI;
        trace_switch(XMI, " Switch from Quasi Newton to SQP");
    } else {
        XMI.LFILGC = XMI.LFILOG;
    }
    // This also runs when the switch was refused.
    if (XMI.LSANRM) {
        XMI.ANRM.fill(1.0, XMI.LJNCOL);
        XMI.LSANIN = true;
    }
}

void Xosqqn(Xolner_Model_Information& XMI) {
    enter_gradient_mode(XMI, Mode::quasi_newton);
    trace_switch(XMI, " Switch from SQP to Quasi Newton.");
}

void Xorint(Xolner_Model_Information& XMI, double start_time) {
    if (step_too_short_for_hessian(XMI)) {
        request_special_search(XMI);
        if (XMI.LORHES > 0) {
            to_document(XMI, Spacing::line, "Step too small to switch to Quasi Newton. Turning Special Linesearch on.");
        }
        return;
    }
    if (XMI.LKNSUP > XMI.LFNSUP) {
        if (!has_second_derivatives(XMI)) return warn_of_too_many_superbasics(XMI);
        // Quasi-Newton is only a stopover here: LSNOHS marks that RHES holds no estimate.
        XMI.LMSMOD = Mode::quasi_newton;
        XMI.LSNOHS = true;
        return trace_timed_switch(XMI, " Switch from Steepest Descent without a Hessian. Time", start_time);
    }

    trace_timed_switch(XMI, " Switch from Steepest Descent to Quasi Newton. Time", start_time);
    const Stopwatch stopwatch(XMI, XMI.LORHES > 0);
    XMI.LJRAGE = XMI.LKNOUP = 0;
    XMI.LSNOHS = false;
    XMI.LMSMOD = Mode::quasi_newton;
    clear_hessian_factor(XMI);
    if (XMI.failed() || !XMI.LSSPAC) return;
    estimate_hessian_diagonal(XMI);
    if (XMI.LORHES > 0) {
        XMI.RVXORT += stopwatch.seconds();
        ++XMI.LKXORC;
    }
}

}  // namespace xolner

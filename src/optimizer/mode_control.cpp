// The main loop's choices: where the direction comes from, what is asked of the basis after a step, and when the mode
// changes. A run of steps that end at bounds (LKMXST) tells that the active set is still changing, and leads towards
// SLP; a run of interior steps (LKMIDL) tells that curvature matters, and leads towards SQP.

#include <algorithm>

#include "basis/column_norms.hpp"
#include "basis/degeneracy.hpp"
#include "basis/ratio_tests.hpp"
#include "basis/reduced_gradient.hpp"
#include "basis/tangent.hpp"
#include "feasibility/bound_basic_exchange.hpp"
#include "messages/wall_clock.hpp"
#include "model/model_measures.hpp"
#include "model/variables.hpp"
#include "optimizer/mode_switches.hpp"
#include "optimizer/optimizer.hpp"
#include "secondorder/quasi_newton_update.hpp"
#include "secondorder/slp_procedure.hpp"
#include "secondorder/sqp_procedure.hpp"
#include "secondorder/superbasic_direction.hpp"

namespace xolner {
namespace {

template <class... Items>
void trace_sqp(Xolner_Model_Information& XMI, const Items&... items) {
    if (XMI.LOSQP > 0) to_document(XMI, Spacing::line, items...);
}

/// Whether a superbasic has to take the place of the critical variable.
bool needs_superbasic(Reason reason) {
    return reason == Reason::replace_and_invert || reason == Reason::replace_critical ||
           reason == Reason::replace_or_propose || reason == Reason::replace_by_update ||
           reason == Reason::replace_newton_pivot;
}

/// Whether the reduced gradient that Xordgr has just left rests on the Jacobian of the current point.
bool gradient_is_current(const Xolner_Model_Information& XMI) {
    switch (XMI.LBINVR) {
        case Reason::exchange_by_update: return false;
        case Reason::replace_by_update:
        case Reason::replace_critical:
        case Reason::exchange:
        case Reason::exchange_after_step: return XMI.LSINVN;
        default: return true;
    }
}

}  // namespace

// The direction

/// Leaves a direction and the limits of its step for the line search, or diverts the loop.
Optimizer::Detour Optimizer::find_direction() {
    XMI.LSHUPD = XMI.Sqp_Iteration = false;
    if (XMI.LSESQP) trace_sqp(XMI, "Testing for XOSQP. LSREDG=", XMI.LSREDG, " LMSMOD=", XMI.LMSMOD);

    if (XMI.LMSMOD == Mode::slp) return find_slp_direction();
    if (XMI.LMSMOD == Mode::sqp) {
        if (XMI.LSREDG) return find_sqp_direction();
        XMI.LSSAME = false;
    }
    limit_step();  // along the direction that came with the superbasic set
    if (XMI.failed()) return Stage::finished;
    return std::nullopt;
}

Optimizer::Detour Optimizer::find_sqp_direction() {
    const Stopwatch stopwatch(XMI, XMI.LOSQP > 0);
    const Sqp_Outcome outcome = Xosqp(XMI);
    if (const Detour exit = failure_exit()) return exit;
    if (XMI.LOSQP > 0) trace_sqp(XMI, "Leaving Xosqp. Time=", stopwatch.seconds());

    switch (outcome) {
        case Sqp_Outcome::Direction: XMI.Sqp_Iteration = true; return std::nullopt;
        case Sqp_Outcome::Optimal:
            trace_sqp(XMI, "Optimal from Xosqp. Add superbasics.");
            Xosudi(XMI);
            // No iteration is counted on this way round, so it must not go on beyond the time limit.
            return Xotlim(XMI) ? Stage::choose_superbasics : Stage::add_superbasics;
        case Sqp_Outcome::Toslp:
            trace_sqp(XMI, "ToSLP from Xosqp.");
            Xosdsl(XMI);
            if (XMI.LMSMOD == Mode::slp) return find_slp_direction();
            break;
        case Sqp_Outcome::Failure: break;
    }
    trace_sqp(XMI, "Failure in Xosqp. Restart");
    XMI.LMSMOD = Mode::steepest_descent;
    XMI.LSDEGI = false;
    return Stage::choose_superbasics;
}

Optimizer::Detour Optimizer::find_slp_direction() {
    Xoslp(XMI);
    if (const Detour exit = failure_exit()) return exit;
    if (XMI.RVSLPM <= 0.0) {
        Xoslsd(XMI);
        return Stage::choose_superbasics;
    }
    return std::nullopt;
}

void Optimizer::limit_step() {
    Xoclmx(XMI);
    Xomxss(XMI, /*max_one=*/false);
    Xotang(XMI, /*all_rows=*/false);
    if (XMI.failed()) return;
    run_basic_ratio_test(XMI, /*unit_step=*/false);
}

// The basis

/// After a step that moved: revises the expected change of the objective, and sets LBINVR if a bound was reached.
void Optimizer::request_change_after_step() {
    const double smoothed_change = XMI.RVDOBM + XMI.RTDOBW * (XMI.RVDFLV - XMI.RVDOBM);
    if (!XMI.LSMXST) {
        XMI.RVDOBM = smoothed_change;
        ++XMI.LKMIDL;
        return;
    }

    trace("Testing reuse of basis. LSONWL=", XMI.LSONWL, " LJRAGE=", XMI.LJRAGE);
    trace("  Ncall=", XMI.main_loop.Ncall, " and LSRVNL=", XMI.LSRVNL);
    const bool nearly_linear_step = !XMI.LSRVNL && XMI.main_loop.Ncall < 6 && XMI.LSONWL;
    const bool keep_jacobian = nearly_linear_step && !XMI.LSHUPD && XMI.LMSMOD != Mode::slp &&
                               (XMI.LJRAGE < 5 || XMI.LMSMOD == Mode::steepest_descent);
    if (XMI.LJCLCR == 0) {
        XMI.LBINVR = Reason::refactorize;
    } else if (is_basic(XMI, XMI.LJCLCR)) {
        XMI.LBINVR = keep_jacobian ? Reason::replace_by_update : Reason::replace_and_invert;
    } else if (keep_jacobian) {
        XMI.LBINVR = keep_basis;
    }
    XMI.RVDOBM = std::max(XMI.RVDOBM, smoothed_change);  // a step cut short by a bound is no sign of convergence
}

/// Turns a plain refactorization into a search for a better basis when one is due, and when such searches repeat, takes
/// the basic variables that sit at bounds out of the basis.
Optimizer::Detour Optimizer::request_better_basis() {
    if (!XMI.LSMXST && XMI.LBINVR == Reason::refactorize) {
        ++XMI.LKMAXP;
        if (XMI.LSDOTI && XMI.LJCLCR != 0) {
            XMI.LBINVR = Reason::replace_newton_pivot;
            trace("LBINVR set to 16. LSDOTI=t");
        } else if (XMI.LSONDI || XMI.LKMAXP >= XMI.LFMAXP) {
            if (XMI.LSONDI) {
                trace("LBINVR set to 15. LSONDI=t");
            } else {
                trace("LBINVR set to 15. LKMAXP=", XMI.LKMAXP);
            }
            XMI.LBINVR = Reason::propose_exchange;
            XMI.LJCLCR = 0;
        }
    }

    int& proposals = XMI.main_loop.N15;
    proposals = XMI.LBINVR == Reason::propose_exchange ? proposals + 1 : 0;
    if (proposals <= std::max(XMI.LKNSUP / XMI.LFNSUP + 1, 3)) return std::nullopt;

    proposals = 0;
    const int exchanges = Xomxbs(XMI);
    if (const Detour exit = failure_exit()) return exit;
    if (exchanges > 0) {
        Xoirgr(XMI);
        XMI.LBINVR = Reason::refactorize;
        XMI.LJCOLI = XMI.LJCLCR = XMI.LKMAXP = 0;
        XMI.LMSMOD = Mode::steepest_descent;
    }
    return std::nullopt;
}

/// Carries out what LBINVR asks of the basis, and computes the reduced gradient that goes with it.
Optimizer::Detour Optimizer::update_reduced_gradient() {
    XMI.LSINVN = XMI.LSREDG;
    trace("After 236. LKMAXP=", XMI.LKMAXP, ", LFMAXP=", XMI.LFMAXP);
    if (const Detour exit = request_better_basis()) return exit;

    if (XMI.LBINVR == keep_basis) {
        XMI.LKNBAS = basis_change::none;
        XMI.LSREDG = XMI.LSBSOK;
        XMI.LSBSOK = false;
        return std::nullopt;
    }
    if (XMI.LKNSUP == 0 && needs_superbasic(XMI.LBINVR)) {  // an SQP step has dropped them all
        XMI.LBINVR = Reason::refactorize;
        XMI.LJCLCR = 0;
    }
    if (XMI.LBINVR == Reason::refactorize) XMI.LJCOLI = 0;  // a request for it to enter has been overruled
    if (XMI.LBINVR != Reason::propose_exchange) XMI.LSONDI = false;
    Xordgr(XMI);
    if (const Detour exit = failure_exit()) return exit;
    XMI.LSONDI = false;
    XMI.LSREDG = gradient_is_current(XMI);
    return std::nullopt;
}

// The mode

bool Optimizer::slp_is_exhausted() const {
    return XMI.LKMIDL >= XMI.LFMIDL || (XMI.LKBSLP >= XMI.LFBSLP && XMI.LFSLPI == 0);
}

void Optimizer::review_steepest_descent() {
    if (XMI.LSESLP && XMI.LKMXST >= XMI.LFMXST) {
        if (!XMI.LSNEWR) {
            XMI.LKNUPD = XMI.LFNUPD;  // SLP needs the current Jacobian: have the next basis change refactorize
        } else if (XMI.LSONWL) {
            Xosdsl(XMI);
            if (XMI.LSANRM) Xoanir(XMI);
        }
    } else if (XMI.LSNEWR && XMI.LSOLDR && !XMI.Linear_Model && XMI.LKNBAS == basis_change::none &&
               XMI.LKMIDL >= XMI.LFMIDL && (XMI.LKONEB >= 3 || XMI.LSONWL)) {
        Xorint(XMI, start_time_);
    }
}

void Optimizer::review_quasi_newton() {
    if (XMI.LKMXST >= std::min(XMI.LKNSUP, XMI.LFMXQN) && XMI.LJRAGE - XMI.LKMXST <= XMI.LKNSUP / 2) {
        Xoqnsd(XMI);
    } else if (XMI.LKMIDL >= XMI.LFMIDL) {
        Xoqnsq(XMI);
    }
}

/// Changes the mode if its recent steps call for that, and then updates the reduced Hessian in the modes that have one.
Optimizer::Detour Optimizer::switch_modes() {
    trace("LFMXST=", XMI.LFMXST, " and LFMIDL=", XMI.LFMIDL);
    trace("LKMXST=", XMI.LKMXST, " and LKMIDL=", XMI.LKMIDL);
    if (XMI.LMSMOD == Mode::slp && slp_is_exhausted()) {
        Xoslsd(XMI);
        return Stage::choose_superbasics;
    }
    if (XMI.LMSMOD == Mode::steepest_descent) {
        review_steepest_descent();
    } else if (XMI.LMSMOD == Mode::quasi_newton) {
        review_quasi_newton();
    } else if (XMI.LMSMOD == Mode::sqp && XMI.LFSQPI == 0 && XMI.LKBSQP >= XMI.LFBSQP) {
        Xosqqn(XMI);
    }
    if (const Detour exit = failure_exit()) return exit;

    if (XMI.LKNBAS < basis_change::general && is_second_order(XMI.LMSMOD)) Update_Rhes(XMI);
    return std::nullopt;
}

}  // namespace xolner

/*
 * Switches the optimizer to a new objective, either when a feasible point has been reached
 * (Xosrch) or when the weight of the dual variable in the objective row changes (Xodual). Both
 * pass the new value through adopt_objective, which sets RVOBJO and derives from it the size
 * RVOBJB and the expected change RVDOBM. The tolerances depend on those, so they come last. Xosrch
 * leaves that last step to its caller, while Xodual does it itself and then resets the state so
 * that the search goes on with new factors and a new reduced gradient.
 */
#include "optimizer/objective_phase.hpp"

#include <algorithm>
#include <cmath>

#include "messages/iteration_log.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "model/jacobian_evaluation.hpp"
#include "model/kept_values.hpp"
#include "model/model_measures.hpp"
#include "model/variables.hpp"
#include "optimizer/step_kernels.hpp"
#include "secondorder/reduced_hessian.hpp"

namespace xolner {
namespace {

// The smaller of two limits wins: a fraction of the expected change RVDOBM, and the floor RTDFMN
// scaled by RTNEW / RTNWMJ. Both RVDOBM and RTDFMN must be up to date before the call. When RTNEW
// falls tenfold, so does the second limit.
void match_objective_tolerance(Xolner_Model_Information& XMI) {
    XMI.RTOBJT = std::min(XMI.RVDOBM * XMI.RTOBJN, XMI.RTDFMN * XMI.RTNEW / XMI.RTNWMJ);
}

/// Takes over a new phase-2 objective, and returns its value as the caller is shown it.
double adopt_objective(Xolner_Model_Information& XMI, double objective) {
    XMI.LKSTL2 = XMI.LKMXST = XMI.LKNICR = 0;
    XMI.RVOBJO = -(XMI.RPSOBJ * objective);
    update_objective_size(XMI);
    XMI.RVDOBM = XMI.RVOBJB * XMI.RTOBJF;
    XMI.RVOBJM = XMI.RVOBJO;
    XMI.main_loop.best_residual = XMI.RVGMAX;
    XMI.RTNWMB = XMI.RTNWMC * XMI.RTNWAF;

    if (XMI.LMSMOD == Mode::slp) {
        const bool linear = XMI.LSLINR && XMI.LSPRDN;
        // A linear model raises RVLMDO to the full size of the objective, others only to the
        // expected change: with RVOBJB = 250 and RTOBJF = 0.01 that is 250 against 2.5. A larger
        // RVLMDO already in force is kept.
        XMI.RVLMDO = std::max(XMI.RVLMDO, linear ? XMI.RVOBJB : XMI.RVDOBM);
        if (linear) XMI.LFSLPI = std::max(XMI.LFSLPI, XMI.LFSLPN);
        XMI.RVLIDO = 0.0;
    }
    return XMI.RVOBJO * XMI.Minimize_Sign;
}

void announce_feasible(Xolner_Model_Information& XMI, Spacing spacing, double objective) {
    to_both(XMI, spacing, " ** Feasible solution. Value of objective =", G(21, 12, objective));
}

// RHES holds a factor of the Hessian, so the Hessian itself changes by the square of `factor`.
// Callers therefore pass the square root of the change they want.
void scale_hessian_factor(Xolner_Model_Information& XMI, double factor) {
    to_document(XMI, Spacing::line, "Change in weight. Rescale the Hessian with Sfac=", factor);
    for (int k = 1; k <= XMI.LKRHLN; ++k) XMI.RHES(k) *= factor;
}

// The old RVWEIG decides how the Hessian is treated, so it may be cleared only after that. At a
// weight of 1 the Hessian holds nothing of the true objective and the division below would be by
// zero, hence the restart with steepest descent.
void drop_dual_term(Xolner_Model_Information& XMI) {
    if (has_hessian_factor(XMI)) {
        if (XMI.RVWEIG == 1.0) {
            to_document(XMI, Spacing::line, "Complete change of objective. Restart.");
            XMI.LMSMOD = Mode::steepest_descent;
            XMI.LKMIDL = XMI.LFMIDL - 1;
        } else {
            // Undoes the weight 1 - RVWEIG that the true objective had: at RVWEIG = 0.75 the
            // factor grows by sqrt(1 / 0.25) = 2, and the Hessian by 4.
            scale_hessian_factor(XMI, std::sqrt(1.0 / (1.0 - XMI.RVWEIG)));
        }
    }
    XMI.XMAX(XMI.LJNSTR) = 0.0;
    XMI.LSDWGT = false;
    XMI.RVWEIG = 0.0;
    XMI.RTREDG = XMI.Saved_RTREDG;
}

void raise_dual_weight(Xolner_Model_Information& XMI) {
    // Halving alone would never reach 1. From 0 the weight runs 0.5, 0.75, 0.875 and so on to
    // 0.99902 at the tenth call, and the next one sets it to 1 and leaves the Hessian factor
    // unscaled.
    if (XMI.RVWEIG > 0.999) {
        XMI.RVWEIG = 1.0;
        XMI.RTREDG = XMI.Saved_RTREDG;
        return;
    }
    // The weight of the true objective halves, and its Hessian with it.
    XMI.RVWEIG = (XMI.RVWEIG + 1.0) * 0.5;
    XMI.RTREDG = std::max(0.4 * XMI.RTREDG, XMI.Saved_RTREDG);
    // The square root of 0.5, which halves the Hessian.
    if (has_hessian_factor(XMI)) scale_hessian_factor(XMI, 0.7071067811865476);
}

/// Stores an unscaled coefficient of the objective row, and returns it as stored.
double set_objective_coefficient(Xolner_Model_Information& XMI, int position, double coefficient) {
    // Column factor over row factor; the factor of a row is stored behind those of the LJNSTR
    // structural columns. With 4 for the column and 2 for the row, a coefficient of 0.3 is stored
    // as 0.6.
    if (XMI.LSSCAL) coefficient *= XMI.CSCL(XMI.CNUM(position)) / XMI.CSCL(XMI.LJNSTR + XMI.LJOBJR);
    XMI.JACE.write()(position) = coefficient;
    return coefficient;
}

/// Puts the weights into the objective row, and solves that row for the objective column.
void rewrite_objective_row(Xolner_Model_Information& XMI) {
    const double objective_weight = set_objective_coefficient(XMI, XMI.Dual_Objective_Position, 1.0 - XMI.RVWEIG);
    const double dual_weight = set_objective_coefficient(XMI, XMI.Dual_D_Position, XMI.RVWEIG * XMI.RVWSGN);
    // RJAC keeps its own copy of the coefficients, which must follow the change in JACE.
    for (const int k : row_elements(XMI, XMI.LJOBJR)) XMI.RJAC(k) = XMI.JACE(XMI.LJNR(k));

    const double objective = XMI.XSOL(XMI.CNUM(XMI.Dual_Objective_Position));
    // The coefficients are used as stored because XSOL is in the same scaled units. Unscaled, with
    // RVWEIG = 0.75, RVWSGN = 1, an objective of 10 and D = 2, the column becomes -(1.5 + 2.5) =
    // -4.
    XMI.XSOL(XMI.LJOBJC) = -(dual_variable(XMI) * dual_weight + objective * objective_weight);
    to_document(XMI, Spacing::line, "Oldobj=", objective, " Jac=", objective_weight);
    to_document(XMI, Spacing::line, "D-var =", dual_variable(XMI), " Jac=", dual_weight);
    to_document(XMI, Spacing::line, "Newobj=", XMI.XSOL(XMI.LJOBJC));
}

}  // namespace

void update_objective_size(Xolner_Model_Information& XMI) {
    XMI.RVOBJB = std::max(std::abs(XMI.RVOBJO), 1.0);
}

void update_objective_levels(Xolner_Model_Information& XMI) {
    XMI.RTDFMN = XMI.RVOBJB * XMI.RTOBJR;
    XMI.RTDFLV = XMI.RVOBJB * XMI.RTOBJL;
}

void reset_objective_tolerances(Xolner_Model_Information& XMI) {
    update_objective_levels(XMI);
    match_objective_tolerance(XMI);
}

double measure_infeasibility(Xolner_Model_Information& XMI) {
    const double infeasibility = Xosinf(XMI);
    const double error = Xodotl(XMI);
    // A negative error is returned but not added: infeasibilities of 3 with an error of 0.5 give
    // 3.5, and with -0.5 they give 3.
    XMI.RVOBJO = infeasibility + std::max(error, 0.0);
    return error;
}

void renew_phase_1_objective(Xolner_Model_Information& XMI) {
    if (XMI.LJPHAS != Phase::infeasible) return;
    measure_infeasibility(XMI);
    XMI.RVDOBM = std::max(XMI.RVDOBM, XMI.RVOBJO);
    match_objective_tolerance(XMI);
}

void reset_progress_counters(Xolner_Model_Information& XMI) {
    XMI.LKNOON = XMI.LKNICR = XMI.LKONEB = XMI.LKONEW = XMI.LKMXST = 0;
}

void Xosrch(Xolner_Model_Information& XMI, double objective) {
    XMI.LJPHAS = Phase::feasible;
    const double shown_objective = adopt_objective(XMI, objective);
    XMI.main_loop.objective_at_phase_2_start = XMI.RVOBJO;
    measure_objective_change_from_here(XMI);
    if (XMI.LSSCAL) XMI.LKSCAL = XMI.LFSCAL;

    announce_feasible(XMI, Spacing::blank_before, shown_objective);
    to_document(XMI, Spacing::blank_around, "Search for an optimal solution.");
    request_log_headers(XMI);

    XMI.Nleq_List_Mode = false;
    Xonst4(XMI, XMI.LKNPRE + 1, XMI.LKPPTR);
    if (XMI.failed()) return;
    // An error that did not set LSFERR is only reported here, and the start of phase 2 goes on.
    if (XMI.Function_Error && !XMI.LSFERR) Xonmsg(XMI, Message::function_error_derivatives, Delivery::screen_flushed);
    XMI.Nleq_List_Mode = true;
    XMI.LSINVN = false;
    XMI.LSREDG = false;
}

void Xodual(Xolner_Model_Information& XMI) {
    to_document(XMI, Spacing::line, "Inside Xodual. Dual variable=", dual_variable(XMI));
    // A dual variable within the bound tolerance RTBNDI counts as zero.
    if (dual_variable(XMI) <= XMI.RTBNDI) {
        drop_dual_term(XMI);
    } else if (XMI.RVWEIG >= 1.0) {
        return;
    } else {
        raise_dual_weight(XMI);
    }
    // Without superbasics no optimality test will renew the tolerance in force, and OUTPUT rounds marginals by it.
    XMI.RTREDI = std::min(XMI.RTREDI, XMI.RTREDG);
    to_document(XMI, Spacing::line, "RTREDG=", XMI.RTREDG);

    rewrite_objective_row(XMI);
    // RVSOBJ takes the scaled objective column back to the unscaled value that adopt_objective
    // expects.
    const double shown_objective = adopt_objective(XMI, XMI.XSOL(XMI.LJOBJC) * XMI.RVSOBJ);
    // In phase 1 this replaces the RVOBJO just adopted by the infeasibilities and may raise
    // RVDOBM, so it must precede the tolerances that are computed from RVDOBM. The message below
    // still shows the weighted objective, which was saved before.
    renew_phase_1_objective(XMI);
    reset_objective_tolerances(XMI);

    // Go on from the same point, with new factors and a new reduced gradient.
    reset_progress_counters(XMI);
    XMI.LSGRES = true;
    XMI.LSREDG = XMI.LSNEWR = XMI.LSBSOK = false;
    XMI.LJSTAT = State::optimizing;
    XMI.LBINVR = Reason::refactorize;
    XMI.LJCLCR = XMI.LJCOLI = 0;

    to_both(XMI, Spacing::blank_before, " ** Dual weight changed to", G(16, 7, XMI.RVWEIG));
    if (XMI.LSDWGT) {
        to_both(XMI, Spacing::line, "    Value of weighted objective =", G(21, 12, shown_objective));
    } else {
        announce_feasible(XMI, Spacing::line, shown_objective);
    }
    request_log_headers(XMI);
}

}  // namespace xolner

// When the SQP subproblem has been solved well enough. Early iterations must promise much to end it; as the count
// nears the budget LFSQPI, the limit on the predicted change tightens and that on the gradient relaxes.
#include <algorithm>
#include <cmath>

#include "core/vector_printers.hpp"
#include "secondorder/sqp_subproblem.hpp"

namespace xolner {

// Stores only a view of the text, which write_closing_report() prints later, so `reason` has to
// outlive the iteration, as string literals do.
void Sqp_Subproblem::finish_because(std::string_view reason) {
    FINAL = true;
    reason_ = reason;
}

// Runs the tests in order and stops at the first that succeeds, so reason_ names that one. The
// budgets for basis changes and for work without a Hessian come last.
void Sqp_Subproblem::test_termination() {
    test_predicted_change();
    if (!FINAL) test_gradient_norm();
    if (FINAL) return;

    // Degenerate iterations do not use up the budget: 7 basis changes with 3 degenerate iterations
    // count as 4.
    if (XMI.LKSQPB - degenerate_iterations_ >= XMI.LFSQPB) {
        trace("Final. Basis change limit exceeded.");
        finish_because("Basis change limit exceeded.");
    } else if (XMI.Use_2DLagr && !XMI.LSUSEH && XMI.LKSQPI > 19) {
        trace("Final. No Hessian and many iterations.");
        finish_because("No Hessian and many iterations.");
    }
}

void Sqp_Subproblem::test_predicted_change() {
    trace("First termination tests based on iterations.");
    const double change = std::abs(XMI.RVEXDO);
    // In this phase the objective measures the infeasibilities, so from 10 a predicted change of
    // about 9.5 is enough.
    if (XMI.LJPHAS == Phase::infeasible && 0.95f * XMI.RVOBJO <= change) {
        finish_because("Final. Infeasibilities reduced 95%");
        trace(reason_);
        return;
    }
    if (XMI.LKSQPI < XMI.LFSQPI) {
        // The limit doubles for each iteration left in the budget, up to 2^20 times. With RVLMDO =
        // 0.001 and three iterations left, a change of 0.008 ends the subproblem.
        if (std::ldexp(XMI.RVLMDO, std::min(XMI.LFSQPI - XMI.LKSQPI, 20)) <= change) {
            trace("Final. Expected change large.");
            finish_because("Expected change is large.");
        }
        return;
    }

    trace("Iteration limit exceeded.");
    if (XMI.LSSAME) {
        trace("Same subspace. Need norm test");
    } else if (change < XMI.RVLIDO) {
        trace("Not Final. Minimum reduced.");
        // Each extra iteration lowers the demand by 30 percent, down to RTDFLV, so that a modest
        // change can end the subproblem soon after the budget is spent.
        XMI.RVLIDO = std::max(0.7 * XMI.RVLIDO, XMI.RTDFLV);
    } else {
        trace("Final. Change greater than minimum.");
        finish_because("Iterlim and Change greater than minimum.");
    }
}

/// The squared norm of the gradient that counts as small: a hundred times stricter early on than at the budget.
double Sqp_Subproblem::norm_limit() {
    double limit = Onorm0 * XMI.RT2NRM;
    trace("Normlim (original)=", limit, " and Nnorm =", Nnorm);
    const int half = XMI.LFSQPI / 2;
    if (XMI.LKSQPI < half + 5) {
        limit *= 0.01;
    } else if (XMI.LKSQPI < XMI.LFSQPI) {
        // With a budget of 30, iteration 25 gives the exponent 5 / 20 and a factor of about 0.32;
        // from iteration 30 the limit applies in full. The cast prevents an integer division,
        // which would yield 0 and so a factor of 1.
        limit *= std::pow(0.01, static_cast<double>(XMI.LFSQPI - XMI.LKSQPI) / (XMI.LFSQPI - half + 5));
    }
    trace("Normlim (adjusted)=", limit, " and RTNMSS=", XMI.RTNMSS);
    return limit;
}

void Sqp_Subproblem::test_gradient_norm() {
    trace("Second termination tests based on norms. Same Subspace=", XMI.LSSAME);
    const double limit = norm_limit();
    // Rmax is a plain component, whereas Nnorm and the limit are squared norms, so they are not
    // interchangeable.
    if (Rmax <= 0.9 * XMI.RTREDI) {
        trace("XOSQP: Optimal on subspace (Rmax small).");
        finish_because("Optimal on subspace (Rmax small).");
        // LSSQPN is set only where a small gradient ends the subproblem; start() clears it.
        XMI.LSSQPN = true;
    } else if (XMI.LKSQPI > 2 * XMI.LKNSUP) {
        trace("XOSQP: Iteration count exceeds 2*superbasic count.");
        finish_because("Iteration count exceeds 2*superbasic count");
    } else if (!XMI.LSSAME && Nnorm <= limit) {
        trace("XOSQP: New subspace. Stopping because Nnorm is small.");
        trace("Onorm0=", Onorm0, " and Nnorm=", Nnorm);
        finish_because("New Subspace and Nnorm small");
        XMI.LSSQPN = true;
    } else if (XMI.LSSAME && Nnorm <= std::min(0.5 * XMI.RTNMSS, limit)) {
        trace("XOSQP: Same subspace. Stopping because Nnorm is small.");
        trace("Onorm0=", Onorm0, " and Nnorm=", Nnorm);
        trace("RTNMSS=", XMI.RTNMSS);
        finish_because("Same Subspace and Nnorm small");
        XMI.LSSQPN = true;
    } else if (std::abs(XMI.RVEXDO) >= XMI.RVLMDO && XMI.LKSQPI > std::min(XMI.LFSQPI, XMI.LKNSUP)) {
        trace("Rvexdo=", XMI.RVEXDO, " and Rvlmdo=", XMI.RVLMDO);
        finish_because("Above iterlim and acceptable change.");
    }
}

void Sqp_Subproblem::write_closing_report() {
    trace("XOSQP: Final point. Iter=", XMI.LKSQPI, " and limit=", XMI.LFSQPI);
    trace("Reason = ", A(50, reason_));
    trace("Numbnd=", Numbnd, " Numcur=", Numcur, " Numunb=", Numunb);
    trace("Addsup=", Addsup, " Dlnsup=", Dlnsup, " Ressup=", Ressup);
    trace("LJCLCR=", XMI.LJCLCR, " Moved=", Moved);
    trace("Expected Nnorm in the new point:", Nnorm);
    if (XMI.LOSQP > 1) {
        trace("Expected Rgra in new point:");
        // Nsup0 rather than LKNSUP, so that the superbasics resting at a bound are listed too.
        Xopsjl(XMI, XMI.RGFR, Nsup0);
        Xopsrl(XMI, XMI.RGRA, Nsup0);
    }
}

}  // namespace xolner

/*
 * Compares what a subproblem predicted with what the line search achieved, and sets the iteration
 * budgets and change limits for the next subproblem accordingly. Both update functions form a
 * success ratio, let rate_prediction turn it into a grade, and let the grade drive the budgets,
 * the limit RVLMDO and the count of poor steps. Refactorizations in the line search then shrink
 * the budgets further. The functions read the results of the finished step from the record, such
 * as RVTHOP, RVOBJA, RVEXDO and LKRINV, so they have to run before those are replaced.
 * review_sqp_gradient is a separate check on the reduced gradient, which can cut the SQP budget
 * again.
 */
#include "optimizer/step_budgets.hpp"

#include <algorithm>
#include <cmath>

#include "messages/line_store.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

/// How well a subproblem predicted the step.
enum class Prediction {
    // The order of the enumerators is used: adapt_sqp_budgets cuts for everything below `good`,
    // and at_least_good tests the span from `good` to `excellent`. A new grade must be placed with
    // both in mind.
    poor,
    poor_at_bound,  // but the step was cut short by a bound
    fair,
    good,
    very_good,
    excellent,
    too_short,  // the line search went well beyond the subproblem's step
    unknown,
};

Prediction rate_prediction(const Xolner_Model_Information& XMI, double success, double longest_step) {
    if (XMI.RVTHOP > longest_step) return Prediction::too_short;
    // A NaN would fail each comparison below and come out as excellent, so it is caught first.
    if (std::isnan(success) || std::isnan(XMI.RVTHOP)) return Prediction::unknown;
    if (success <= 0.2f) return XMI.LSMXST ? Prediction::poor_at_bound : Prediction::poor;
    // A step that ended at a bound is not graded fair. A success of 0.4 is fair after a free step
    // but good with LSMXST set, since the bound explains the shortfall.
    if (success <= 0.5 && !XMI.LSMXST) return Prediction::fair;
    if (success <= 0.85f) return Prediction::good;
    return success <= 0.97f ? Prediction::very_good : Prediction::excellent;
}

bool at_least_good(Prediction prediction) {
    return prediction >= Prediction::good && prediction <= Prediction::excellent;
}

double success_ratio(const Xolner_Model_Information& XMI) {
    // Divides by the step only where it exceeds 1. A change of 6 against a predicted 10 gives 0.6
    // at step 0.5, and a change of 12 at step 2 gives 0.6 too. If actual and predicted change are
    // both zero the quotient is NaN, which can be graded unknown.
    return (XMI.RVDFLV / std::abs(XMI.RVEXDO)) / std::max(XMI.RVTHOP, 1.0);
}

/// Brings the limits on the predicted change near to what the last subproblem used.
void center_change_limits(Xolner_Model_Information& XMI, double reference_change) {
    // RVEXDO is negative for a predicted fall, so the limit is held between 0.3 and 10 times its
    // size. With RVEXDO -2, a limit of 50 becomes 20 and one of 0.1 becomes 0.6.
    XMI.RVLMDO = std::max(-0.3 * XMI.RVEXDO, std::min(XMI.RVLMDO, -10.0 * XMI.RVEXDO));
    XMI.RVLIDO = 0.5 * reference_change;
    if (XMI.LJPHAS == Phase::infeasible) XMI.RVLIDO = std::min(XMI.RVLIDO, 0.75 * XMI.RVOBJO);
}

void adapt_change_limit(Xolner_Model_Information& XMI, Prediction prediction) {
    switch (prediction) {
        case Prediction::poor: XMI.RVLMDO *= 0.1f; break;
        case Prediction::poor_at_bound:
        case Prediction::fair: XMI.RVLMDO *= 0.5; break;
        // The limit grows by a factor, but at least to a multiple of the predicted change. With
        // RVLMDO 3 and RVEXDO -10, very good gives max(6, 10) = 10 and excellent gives max(15, 25)
        // = 25.
        case Prediction::very_good: XMI.RVLMDO = std::max(2.0 * XMI.RVLMDO, -XMI.RVEXDO); break;
        case Prediction::excellent: XMI.RVLMDO = std::max(5.0 * XMI.RVLMDO, -2.5 * XMI.RVEXDO); break;
        default: break;
    }
}

int three_quarters(int budget) {
    // Integer division rounds down, so small budgets run out: 5 becomes 3, and 1 becomes 0.
    return std::max(3 * budget / 4, 0);
}

/// The budget after a prediction that was less than good. A poor one takes at least `least_cut` away.
int cut_budget(int budget, Prediction prediction, int least_cut) {
    switch (prediction) {
        // Halving rules for large budgets and `least_cut` for small ones. With a least cut of 3,
        // 10 becomes 5, 4 becomes 1, and 2 becomes 0 through the outer max.
        case Prediction::poor: return std::max(std::min(budget / 2, budget - least_cut), 0);
        case Prediction::poor_at_bound: return std::max(std::min(three_quarters(budget), budget - 1), 0);
        case Prediction::fair: return three_quarters(budget);
        default: return budget;
    }
}

/// The count of successive poor steps, by which a mode is given up. A bad line search is not held against the mode
/// while the budget can still be cut.
int count_poor_steps(const Xolner_Model_Information& XMI, int count, Prediction prediction, int budget) {
    switch (prediction) {
        case Prediction::poor:
        // Without LSONWL the step is charged to the line search and the count stands still, until
        // the budget is below 2 and cannot usefully shrink. Grades from good to excellent set the
        // count back to 0.
        case Prediction::poor_at_bound: return budget < 2 || XMI.LSONWL ? count + 1 : count;
        case Prediction::fair: return XMI.LSONWL ? count + 1 : count;
        case Prediction::too_short: return count + 1;
        case Prediction::unknown: return count;
        default: return 0;
    }
}

/// Each refactorization in the line search shows that the step was too long for the Newton iterations.
int discount_refactorizations(const Xolner_Model_Information& XMI, int budget) {
    // With no refactorization the budget is unchanged, because 2 * budget / 2 is exact. A budget
    // of 12 becomes 8 after one and 6 after two.
    return 2 * budget / (XMI.LKRINV + 2);
}

/// In phase 1 a full step ends where the subproblem met a bound.
void count_full_step_as_maximal(Xolner_Model_Information& XMI) {
    const bool full_step = XMI.LJPHAS == Phase::infeasible && XMI.RVTHOP >= 0.99;
    // Records that LSMXST is set here and not by the line search, so it must be worked out before
    // the next line changes LSMXST. Callers come here last, because rate_prediction and
    // count_poor_steps should see the flag as the line search left it.
    XMI.main_loop.full_step_as_bound = full_step && !XMI.LSMXST;
    XMI.LSMXST = XMI.LSMXST || full_step;
}

void trace_dropped_superbasics(Xolner_Model_Information& XMI) {
    to_document(XMI, Spacing::line, "Xoasqp: LKNSUP changed from", XMI.LKNSUP, " to", XMI.LKQPSP);
    if (XMI.LJCLCR != 0) {
        to_document(XMI, Spacing::line, "Critical variable is", XMI.LJCLCR, " Basc=", XMI.BASC(XMI.LJCLCR));
    }
    if (XMI.LKNSUP != XMI.LKQPSP) to_document(XMI, Spacing::line, "Removed superbasics are:");
    for (int k = XMI.LKQPSP + 1; k <= XMI.LKNSUP; ++k) {
        to_document(XMI, Spacing::line, "Irg=", k, " Rgfr=", XMI.RGFR(k));
    }
}

// Shortens the superbasic part of RGFR to the LKQPSP entries that the subproblem kept; the entries
// behind stay where they are. The trace compares both counts, so it has to come before LKNSUP is
// overwritten.
void drop_inactive_superbasics(Xolner_Model_Information& XMI) {
    if (XMI.LOSQP > 0 || XMI.LORHES > 0 || XMI.LOXLNR > 0) trace_dropped_superbasics(XMI);
    for (int k = XMI.LKQPSP + 1; k <= XMI.LKNSUP; ++k) {
        if (XMI.RGFR(k) == XMI.LJCLCR) {
            // The critical variable is no longer superbasic, so it is forgotten and a new
            // factorization is asked for.
            XMI.LJCLCR = 0;
            XMI.LBINVR = Reason::refactorize;
        }
    }
    XMI.LKNSUP = XMI.LKQPSP;
}

void adapt_sqp_budgets(Xolner_Model_Information& XMI, Prediction prediction) {
    adapt_change_limit(XMI, prediction);
    if (prediction == Prediction::very_good) {
        // The fixed gain helps small budgets and the factor large ones: 8 becomes 11, and 20
        // becomes 25.
        XMI.LFSQPI = std::max(XMI.LFSQPI + 3, 5 * XMI.LFSQPI / 4);
        XMI.LFSQPB += 1;
    } else if (prediction == Prediction::excellent) {
        XMI.LFSQPI = std::max(XMI.LFSQPI + 5, 3 * XMI.LFSQPI / 2);
        XMI.LFSQPB += 2;
    } else if (prediction < Prediction::good) {
        XMI.LFSQPI = cut_budget(XMI.LFSQPI, prediction, /*least_cut=*/3);
        // Unlike LFSQPI, which may fall to 0, this budget is kept at 1 or more, here and after the
        // discount below.
        XMI.LFSQPB = std::max(cut_budget(XMI.LFSQPB, prediction, /*least_cut=*/2), 1);
    }
    // Uses LFSQPI as just cut, but before the discount for refactorizations.
    XMI.LKBSQP = count_poor_steps(XMI, XMI.LKBSQP, prediction, XMI.LFSQPI);

    if (!XMI.LSONDS) {
        XMI.LFSQPI = discount_refactorizations(XMI, XMI.LFSQPI);
        XMI.LFSQPB = std::max(discount_refactorizations(XMI, XMI.LFSQPB), 1);
        XMI.RVLMDO /= XMI.LKRINV + 1.0;
    }
    // Limits the budget by the number of superbasics, whatever growth came before. With 10
    // superbasics it is at most (40 + 80) / 3 = 40.
    XMI.LFSQPI = std::min(XMI.LFSQPI, (4 * XMI.LKNSUP + 80) / 3);
}

void trace_sqp_step(Xolner_Model_Information& XMI) {
    to_document(XMI, Spacing::line, "Initial LKSQPI=", XMI.LKSQPI, " LKSQPB=", XMI.LKSQPB, " LKRINV=", XMI.LKRINV);
    to_document(XMI, Spacing::line, "Lssqpn=", XMI.LSSQPN);
    to_document(XMI, Spacing::line, "RVDFLV=", XMI.RVDFLV, " and RVTHMA=", XMI.RVTHMA);
}

void trace_sqp_budgets(Xolner_Model_Information& XMI, double success) {
    to_document(XMI, Spacing::line, "Final values: SUCCES=", success);
    to_document(XMI, Spacing::line, "RVLIDO=", XMI.RVLIDO, " and RVLMDO=", XMI.RVLMDO);
    to_document(XMI, Spacing::line, "LFSQPI=", XMI.LFSQPI, " LKSQPI=", XMI.LKSQPI);
    to_document(XMI, Spacing::line, "LFSQPB=", XMI.LFSQPB, " LKSQPB=", XMI.LKSQPB);
}

}  // namespace

void update_slp_budget(Xolner_Model_Information& XMI) {
    const bool tracing = XMI.LOXLNR > 0 || XMI.LOSLP > 0;
    if (tracing) {
        to_document(XMI, Spacing::line, "Initial LKSLPI=", XMI.LKSLPI, " LKRINV=", XMI.LKRINV, " RVTHMA=", XMI.RVTHMA);
    }
    XMI.RVDFLV = std::abs(XMI.RVOBJA - XMI.RVOBJO);
    const double success = success_ratio(XMI);
    center_change_limits(XMI, XMI.RVDFLV);
    // A budget that was far from used up is first brought near to what was used: with 40 allowed
    // and 12 taken it becomes 17. The grade then acts on that figure.
    XMI.LFSLPI = std::min(XMI.LFSLPI, XMI.LKSLPI + 5);
    if (tracing) to_document(XMI, Spacing::line, "RVEXDO=", XMI.RVEXDO, " and RVLMDO=", XMI.RVLMDO);

    const Prediction prediction = rate_prediction(XMI, success, /*longest_step=*/1.01f);
    // With LSSLPO set, a good prediction shortens the budget instead of extending it. RVLMDO and
    // the count LKBSLP are not touched by the grade in this case.
    if (XMI.LSSLPO && at_least_good(prediction)) {
        XMI.LFSLPI = three_quarters(XMI.LFSLPI);
    } else {
        adapt_change_limit(XMI, prediction);
        XMI.LFSLPI = cut_budget(XMI.LFSLPI, prediction, /*least_cut=*/3);
        if (prediction == Prediction::very_good) XMI.LFSLPI += 3;
        if (prediction == Prediction::excellent) XMI.LFSLPI += 5;
        XMI.LKBSLP = count_poor_steps(XMI, XMI.LKBSLP, prediction, XMI.LFSLPI);
    }
    XMI.LFSLPI = discount_refactorizations(XMI, XMI.LFSLPI);
    XMI.RVLMDO /= XMI.LKRINV + 1.0;

    if (tracing) {
        to_document(XMI, Spacing::line, "Succes=", success, " and RVLMDO=", XMI.RVLMDO);
        to_document(XMI, Spacing::line, "LFSLPI=", XMI.LFSLPI, " LKSLPI=", XMI.LKSLPI, " and LKBSLP=", XMI.LKBSLP);
    }
    count_full_step_as_maximal(XMI);
}

void update_sqp_budget(Xolner_Model_Information& XMI) {
    const bool tracing = XMI.LOXLNR > 0 || XMI.LOSQP > 0;
    drop_inactive_superbasics(XMI);
    XMI.RVDFLV = std::abs(XMI.RVOBJA - XMI.RVOBJO);
    if (tracing) trace_sqp_step(XMI);

    // Comes after the inactive superbasics are dropped, which may already have cleared LJCLCR, and
    // before LSSAME is read below.
    if (XMI.LSMXST && XMI.LJCLCR != 0) XMI.LSSAME = false;
    // While LSSAME holds, the value falls by at least one percent a step; otherwise it starts
    // again from RVNMSQ.
    XMI.RTNMSS = XMI.LSSAME ? std::min(0.99 * XMI.RTNMSS, XMI.RVNMSQ) : XMI.RVNMSQ;

    // The special line search goes by slopes, since the change of the objective is lost in noise. Its success is how
    // near to 1 the step was.
    const double step_error = std::abs(XMI.RVTHOP - 1.0);
    // A special step of 0.9 is off by 0.1, so its success is 0.9, which is very good. A step of
    // 0.6 is off by 0.4, too far to be judged that way, and goes by the objective.
    const bool by_objective = !XMI.LSONDS || step_error > 0.3;
    const double success = by_objective ? success_ratio(XMI) : 1.0 - step_error;
    center_change_limits(XMI, by_objective ? XMI.RVDFLV : XMI.RVEXDO);
    if (!XMI.LSSQPN || !XMI.LSSAME) XMI.LFSQPI = std::min(XMI.LFSQPI, XMI.LKSQPI + 5);
    XMI.LFSQPB = std::min(XMI.LFSQPB, XMI.LKSQPB + 10);
    if (tracing) to_document(XMI, Spacing::line, "RVEXDO=", XMI.RVEXDO, " and RVLMDO=", XMI.RVLMDO);

    adapt_sqp_budgets(XMI, rate_prediction(XMI, success, /*longest_step=*/1.5));
    if (tracing) trace_sqp_budgets(XMI, success);
    count_full_step_as_maximal(XMI);
    // Set for the next step, after the tests above have used the old value.
    XMI.LSSAME = true;
}

void review_sqp_gradient(Xolner_Model_Information& XMI) {
    const bool tracing = XMI.LOSQP > 0;
    double squared_norm = 0.0;
    for (int k = 1; k <= XMI.LKNSUP; ++k) squared_norm += square(XMI.RGRA(k));
    if (tracing) {
        to_document(XMI, Spacing::line, "Xoasqp2: Lknsup=", XMI.LKNSUP, " Lkqpsp=", XMI.LKQPSP);
        to_document(XMI, Spacing::line, "Nnorm  =", squared_norm);
        to_document(XMI, Spacing::line, "Rvisqn =", XMI.RVISQN, " Rvesqn=", XMI.RVESQN);
    }

    // The norms are squared. With RT2NRM 0.01 and RVISQN 100 the threshold is 10. If RVESQN is 4,
    // the subproblem reached a clear reduction, and the new norm is compared with max(sqrt(4 *
    // 100), 10) = 20: a value of 25 cuts the budget, while 15 is accepted.
    const double clear_reduction = std::sqrt(XMI.RT2NRM) * XMI.RVISQN;
    if (XMI.LKNSUP != XMI.LKQPSP) {
        // A changed superbasis makes the norms hard to compare, so the budget is cut without
        // looking at them, and LSSAME keeps its value.
        XMI.LFSQPI = three_quarters(XMI.LFSQPI);
        if (tracing) to_document(XMI, Spacing::line, "Change in superbasis. New Lfsqpi=", XMI.LFSQPI);
    } else if (XMI.RVESQN < clear_reduction &&
               squared_norm > std::max(std::sqrt(XMI.RVESQN * XMI.RVISQN), clear_reduction)) {
        XMI.LFSQPI = three_quarters(XMI.LFSQPI);
        XMI.LSSAME = false;
        if (tracing) to_document(XMI, Spacing::line, "Bad increase in norm. New Lfsqpi=", XMI.LFSQPI);
    } else {
        if (tracing) to_document(XMI, Spacing::line, "Norm acceptable");
        XMI.LSSAME = true;
    }
}

}  // namespace xolner

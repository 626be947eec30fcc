#include "optimizer/final_status.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "basis/basis_solves.hpp"
#include "basis/optimality_test.hpp"
#include "feasibility/post_triangular_adjustment.hpp"
#include "messages/error_reports.hpp"
#include "messages/iteration_log.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "messages/wall_clock.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/kept_point.hpp"
#include "model/model_measures.hpp"
#include "model/variables.hpp"
#include "optimizer/relaxed_rows.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

/// Completes a phase-1 point with its post-triangular variables. Returns false when the solve has failed.
bool complete_point(Xolner_Model_Information& XMI) {
    if (XMI.LJPHAS == Phase::infeasible) Xoptad(XMI, /*report=*/true);
    return !XMI.failed();
}

/// Completes the point of a stop of the search for an optimum that judge_final_point tests in the caller's units: a
/// tightening that failed leaves the post-triangular variables as they were, and a line search passes over an error in
/// their rows. A variable driven beyond RTMAXV, or a row that cannot be evaluated, ends the solve there instead, and
/// false is returned, as when the solve has failed.
bool complete_point_to_judge(Xolner_Model_Information& XMI) {
    const Post_Triangular_Adjustment adjusted = Xoptad(XMI, /*report=*/true);
    if (XMI.failed()) return false;
    if (adjusted.position == 0) return true;
    // An error beyond the caller's limit on errors leaves only LSFERR to tell.
    if (XMI.Function_Error || XMI.LSFERR) end_on_function_errors(XMI);
    return false;
}

/// Whether a phase-1 point would have passed as feasible with `tolerance` in each relaxed row.
bool nearly_feasible(const Xolner_Model_Information& XMI, double tolerance) {
    return XMI.RVOBJO <= XMI.LKNINF * tolerance;
}

void hint_at_feasibility_tolerance(Xolner_Model_Information& XMI) {
    if (!nearly_feasible(XMI, XMI.RTNWMB)) return;
    Xonmsg(XMI, Message::hint_relax_rtnwmi, Delivery::document_flushed, {.P1 = XMI.RTNWMI});
}

void warn_of_zero_derivatives(Xolner_Model_Information& XMI, int elements) {
    std::int64_t zeros = 0;
    for (int k = 1; k <= elements; ++k) zeros += XMI.JACE(k) == 0.0;
    const int total = XMI.JACE.length();
    if (static_cast<double>(zeros) > double{0.2f} * total + 5.0) {
        Xonmsg(XMI, Message::final_zero_derivatives, Delivery::document_flushed,
               {.P3 = static_cast<int>(100 * zeros / total)});
    }
}

void warn_of_derivative_spread(Xolner_Model_Information& XMI, int elements) {
    double sum = 0.0;
    for (int k = 1; k <= elements; ++k) sum += square(std::log(std::max(std::abs(XMI.JACE(k)), double{0.001f})));
    if (sum > 16.0 * elements) {
        Xonmsg(XMI, Message::final_derivative_variance, Delivery::document_flushed, {.P1 = std::sqrt(sum / elements)});
    }
}

void warn_of_flat_rows(Xolner_Model_Information& XMI) {
    bool warned = false;
    for (int row = 1; row <= XMI.LJNROW && !XMI.failed(); ++row) {
        if (XMI.FUNC(row) == 0) continue;
        double largest = 0.0;
        for (const int k : row_elements(XMI, row)) {
            largest = std::max(largest, std::abs(XMI.JACE(XMI.LJNR(k))));
        }
        if (largest > XMI.RTPIVA) continue;

        if (!warned) Xonmsg(XMI, Message::rows_below_pivot_tolerance, Delivery::document_flushed, {.P1 = XMI.RTPIVA});
        warned = true;
        const bool infeasible = XMI.LJPHAS <= Phase::infeasible && XMI.IFSL(row) != 0;
        Xoerrw(XMI, row,
               infeasible ? "Infeasible row with only small Jacobian elements."
                          : "All Jacobian elements in the row are very small.");
    }
}

/// Warns of what in the final Jacobian may explain a poor ending.
void Xosmjc(Xolner_Model_Information& XMI) {
    const int elements = structural_element_count(XMI);
    warn_of_zero_derivatives(XMI, elements);
    if (elements <= 100) return;
    warn_of_derivative_spread(XMI, elements);
    warn_of_flat_rows(XMI);
}

/// The tolerances of pays_to_grow. `gain`: the optimality tolerance, on the size of the objective that the verdicts of
/// optimality rest on, which a constant term does not inflate. `gradient`: the reduced gradient of a slack within the
/// range that counts, on the size that counts every variable off its bounds, never smaller: here a smaller size would
/// count fewer slacks, and so call more points optimal.
struct Growth_Allowance {
    double gain = 0.0;
    double gradient = 0.0;
};

/// Whether the superbasic at list position `p` is a slack of the given size (within the range of the variables, or
/// beyond it), on a side of its row that has no bound, that still improves the objective as it grows. Its reduced
/// gradient can be small only because the slack is large: moved by its own size it would change the objective by more
/// than the optimality tolerance, so the point is no optimum. Beyond the range, the row's value runs away as a variable
/// does when it reaches infinity. Within it, the slack counts only where its reduced gradient is itself within
/// the allowance, so that the point passes the test of optimality in the units of the slack's row alone: a larger one
/// fails that test of its own accord, and may be no more than rounding, where the steps tried along it have found
/// nothing to gain.
bool pays_to_grow(const Xolner_Model_Information& XMI, int p, const Growth_Allowance& allowed, Slack_Growth size) {
    const int j = XMI.RGFR(p);
    const double value = XMI.XSOL(j);
    if (!is_slack(XMI, j) || is_objective(XMI, j) || !is_unlimited_towards(XMI, j, value)) return false;
    const bool beyond_range = std::abs(value) >= XMI.RTMAXU;
    if (beyond_range != (size == Slack_Growth::beyond_range)) return false;
    const double change = XMI.RGRA(p) * value;  // the first-order change of the objective when the slack doubles
    return change < -allowed.gain && (beyond_range || std::abs(XMI.RGRA(p)) <= allowed.gradient);
}

/// The tolerances of pays_to_grow for slacks of the given size.
Growth_Allowance growth_allowed(const Xolner_Model_Information& XMI, Slack_Growth size) {
    Growth_Allowance allowed{.gain = XMI.RTREDI * objective_size_for_stationarity(XMI)};
    if (size == Slack_Growth::within_range)
        allowed.gradient = XMI.RTREDI * objective_size_for_stationarity(XMI, Held_Terms::on_bounds);
    return allowed;
}

/// The first superbasic slack of the given size that pays to grow, or 0.
int improving_slack(const Xolner_Model_Information& XMI, Slack_Growth size) {
    if (XMI.LJPHAS != Phase::feasible) return 0;
    const Growth_Allowance allowed = growth_allowed(XMI, size);
    for (int p = 1; p <= XMI.LKNSUP; ++p) {
        if (pays_to_grow(XMI, p, allowed, size)) return XMI.RGFR(p);
    }
    return 0;
}

/// Whether the basic variables that move with a slack as it grows let it grow without end. Their rates come from the
/// slack's column of the basis inverse, to first order. One that moves towards a finite bound stops the growth, however
/// far away the bound lies, as it would stop a step in the ratio test: the row's value cannot run away while it grows
/// only by moving that variable. A variable held only by the range of the variables does not stop it, nor does a
/// column that may grow without limit (a slack on a side of its row without a bound, the objective row's slack). A rate
/// below the pivot tolerance relative to the largest is rounding, as in the step tests. Overwrites what the forward
/// solve of the tangent leaves (NWK2, HLP1, LKNSOL, RTMXUC), which every later use forms afresh: the optimization may
/// go on after the test. Where the last factorization gave up at a singular basis in the line search, there are no
/// rates to read, and nothing shows that the row runs away: the ending then makes no claim that rests on them, and
/// RESTART, which reads the same factors, makes none either.
bool basis_lets_slack_grow(Xolner_Model_Information& XMI, int slack) {
    if (!factors_are_whole(XMI)) return false;
    Xosolj(XMI, slack, XMI.NWK2, /*x_is_clear=*/false);
    double largest = 0.0;  // of this solution: the rates per unit of a huge slack may lie below the floor of RTMXUC
    for (int k = 1; k <= XMI.LKNSOL; ++k) largest = std::max(largest, std::abs(XMI.NWK2(XMI.HLP1(k))));
    const double growth = XMI.XSOL(slack) < 0.0 ? -1.0 : 1.0;
    for (int k = 1; k <= XMI.LKNSOL; ++k) {
        const int row = XMI.HLP1(k);
        const int basic = XMI.RWCL(row);
        const double rate = -growth * XMI.NWK2(row);  // the tangent, as the line search takes it
        if (!(std::abs(rate) > XMI.RTPIVA * largest) || is_unlimited_towards(XMI, basic, rate)) continue;
        if (!is_no_bound(XMI, rate > 0.0 ? XMI.XMAX(basic) : XMI.XMIN(basic))) return false;
    }
    return true;
}

/// The first superbasic slack beyond the range of the variables that pays to grow, or 0.
int growing_slack(const Xolner_Model_Information& XMI) {
    return improving_slack(XMI, Slack_Growth::beyond_range);
}

/// The first superbasic slack that pays to grow and that the model lets grow without end, or 0: a row that runs away.
int runaway_slack(Xolner_Model_Information& XMI) {
    if (XMI.LJPHAS != Phase::feasible) return 0;
    const Growth_Allowance allowed = growth_allowed(XMI, Slack_Growth::beyond_range);
    for (int p = 1; p <= XMI.LKNSUP; ++p) {
        const int slack = XMI.RGFR(p);
        const bool grows = pays_to_grow(XMI, p, allowed, Slack_Growth::beyond_range);
        if (grows && basis_lets_slack_grow(XMI, slack)) return slack;
    }
    return 0;
}

/// Makes the last column at infinity the critical one, unless one is known already. Else a slack that pays to grow is
/// named, one whose row runs away before one whose growth a bound stops: the statuses rest on the former.
void find_infinite_variable(Xolner_Model_Information& XMI) {
    if (XMI.LSRANG && XMI.LJCLCR != 0) return;
    for (int column = XMI.LJNCOL; column >= 1; --column) {
        if (std::abs(XMI.XSOL(column)) >= infinite_size(XMI, column)) {
            XMI.LJCLCR = column;
            XMI.LSRANG = true;
            return;
        }
    }
    int slack = runaway_slack(XMI);
    if (slack == 0) slack = growing_slack(XMI);
    if (slack != 0) {
        XMI.LJCLCR = slack;
        XMI.LSRANG = true;
    }
}

void report_critical_column(Xolner_Model_Information& XMI, std::string_view of_variable, std::string_view of_slack) {
    if (is_slack(XMI, XMI.LJCLCR)) {
        Xoerrw(XMI, XMI.LJCLCR - XMI.LJNSTR, of_slack);
    } else if (XMI.LJCLCR > 0) {
        Xoercl(XMI, XMI.LJCLCR, of_variable);
    }
}

bool nothing_is_unbounded(Xolner_Model_Information& XMI);

/// Whether an ending of phase 2 at the limit shows the model unbounded: something can be unbounded there, and the rows
/// hold at the point in the caller's units, up to the rounding of their terms. The rows are held only to the Newton
/// tolerance in force, which is never tightened on the way to the limit: a row that bounds the model may miss by less
/// than that tolerance all the way out, as one that levels off does. Evaluates every row once, and the derivatives of
/// those that miss by more than the rounding of their known terms; the main loop keeps whether these were needed, which
/// the residuals that RESTART reads do not show.
bool limit_shows_unbounded(Xolner_Model_Information& XMI) {
    XMI.main_loop.held_within_nonlinear_terms = false;
    if (nothing_is_unbounded(XMI)) return false;
    const Limit_Test test = test_for_caller_at_limit(XMI);
    XMI.main_loop.held_within_nonlinear_terms = test == Limit_Test::holds_within_nonlinear_terms;
    return test != Limit_Test::misses;
}

/// The test of an ending of the search for a feasible point at the limit, made before its closing lines so that they
/// say no more than the statuses will: a column can reach the limit at a point that satisfies every row and bound as
/// the caller gave them, as a variable does on a bound of its own that lies within a rounding unit of the limit.
/// Evaluates every row once, as judge_final_point would. Under the dual option the statuses say that the new bounds are
/// not met, whatever the rows: the closing lines are the system's own, and judge_final_point tests the rows itself.
Final_Point test_limit_before_feasible(Xolner_Model_Information& XMI) {
    if (XMI.LSDWGT) return Final_Point::not_judged;
    return holds_for_caller(XMI) ? Final_Point::holds : Final_Point::misses;
}

/// Names the column at infinity. An ending of phase 2 there is unbounded only where the limit shows it so, which
/// judge_final_point reads for the statuses; elsewhere the closing lines say no more than the statuses will: a column
/// reached the limit, and the model is not known to be unbounded. Before a feasible point the system's closing lines
/// stand, but a column is called unbounded only where the point misses the caller's rows: where they hold, the column's
/// reaching the limit is what stopped the solve, and the document says that the point holds.
void report_infinite_variable(Xolner_Model_Information& XMI) {
    report_critical_column(XMI, "The variable has reached 'infinity'", "The slack has reached 'infinity'");
    if (XMI.failed()) return;
    const bool infeasible = XMI.LJPHAS == Phase::infeasible;
    const bool unbounded = !infeasible && XMI.main_loop.unbounded_at_limit;
    const Message message = infeasible  ? Message::infeasible_variable_infinite
                            : unbounded ? Message::unbounded
                                        : Message::infinite_but_not_unbounded;
    Xonmsg(XMI, message, Delivery::screen, {.P1 = XMI.RTMAXV});
    Xonmsg(XMI, Message::hint_change_rtmaxv, Delivery::document_flushed);
    const bool holds = infeasible && XMI.main_loop.limit_before_feasible == Final_Point::holds;
    if ((infeasible && !holds) || unbounded) {
        report_critical_column(XMI, "The variable is unbounded", "The slack is unbounded");
    }
}

void report_stationary_point(Xolner_Model_Information& XMI) {
    const bool infeasible = XMI.LJPHAS == Phase::infeasible;
    Message message = infeasible ? Message::infeasible_small_objective_error : Message::optimal_small_objective_error;
    if (XMI.LJSTAT == State::optimal_vertex) {
        message = infeasible ? Message::infeasible_no_superbasics : Message::optimal_no_superbasics;
    } else if (XMI.RVRGRM <= XMI.RTREDI) {
        message = infeasible ? Message::infeasible_small_gradient : Message::optimal_small_gradient;
    }
    const bool hint_follows = infeasible && nearly_feasible(XMI, XMI.RTNWMA);
    Xonmsg(XMI, message, hint_follows ? Delivery::screen : Delivery::screen_flushed);
}

void set_outcome(Xolner_Model_Information& XMI, State state, int branch_code) {
    XMI.LJSTAT = state;
    XMI.LBRANCH = branch_code;
}

}  // namespace

bool a_slack_runs_away(Xolner_Model_Information& XMI) {
    return runaway_slack(XMI) != 0;
}

Slack_Growth slack_growth(const Xolner_Model_Information& XMI) {
    if (growing_slack(XMI) != 0) return Slack_Growth::beyond_range;
    return improving_slack(XMI, Slack_Growth::within_range) != 0 ? Slack_Growth::within_range : Slack_Growth::none;
}

bool Xostop(Xolner_Model_Information& XMI, Resume_Point point) {
    XMI.LKSTOP = point;
    const bool interrupted = XMI.LKITER >= XMI.LFITER || XMI.LSUSTP;
    if (!interrupted && !Xotlim(XMI)) {
        XMI.LJSTAT = State::optimizing;
        // Once an iteration is enough: the point that a later test of the same iteration sees may differ by a basis
        // change, but the one kept is as complete.
        const Time_Limit_Memory& kept = XMI.time_limit;
        if (kept.state != State::time_limit || kept.iteration != XMI.LKITER)
            keep_complete_point(XMI, State::time_limit);
        return true;
    }
    const Time_Limit_Pause pause(XMI);
    if (!complete_point(XMI)) return false;

    if (interrupted) {
        set_outcome(XMI, State::iteration_limit, branch::iteration_limit);
        Xonmsg(XMI, XMI.LSUSTP ? Message::user_interrupt : Message::iteration_limit, Delivery::screen_flushed);
    } else {
        set_outcome(XMI, State::time_limit, branch::time_limit);
        Xonmsg(XMI, Message::time_limit, Delivery::screen_flushed);
    }
    return false;
}

void end_at_kept_point(Xolner_Model_Information& XMI) {
    const State state = return_to_kept_point(XMI);
    // Before phase 2 the checkpoints do not evaluate the rows of the post-triangular variables, which follow from the
    // others. Those rows alone are evaluated once more, as at every ending there.
    if (XMI.LJPHAS != Phase::feasible && XMI.LSIBAS) {
        Xoptad(XMI, /*report=*/true);
        if (XMI.failed()) return;
    }
    set_outcome(XMI, state, branch::time_limit);
    XMI.LKSTOP = Resume_Point::none;
    Xonmsg(XMI, Message::time_limit, Delivery::screen_flushed);
}

void Xofsta(Xolner_Model_Information& XMI, double& log_time) {
    XMI.LBRANCH = branch::normal;
    if (!complete_point(XMI)) return;
    find_infinite_variable(XMI);

    // While the dual variable is positive, the caller's new bounds are still violated.
    if (XMI.LSDWGT) XMI.LJPHAS = Phase::infeasible;
    if (XMI.LJPHAS != Phase::feasible) {
        set_outcome(XMI, XMI.LSRANG ? State::out_of_range : XMI.LJSTAT, branch::infeasible);
    } else if (XMI.LSRANG) {
        set_outcome(XMI, State::unbounded, branch::unbounded);
    }

    Xoitlg(XMI, /*on_screen=*/true, XMI.XSOL, log_time);
    if (XMI.LJSTAT == State::unbounded) {
        XMI.main_loop.unbounded_at_limit = limit_shows_unbounded(XMI);
        if (XMI.failed()) return;
    } else if (XMI.LJSTAT == State::out_of_range) {
        XMI.main_loop.limit_before_feasible = test_limit_before_feasible(XMI);
        if (XMI.failed()) return;
    }
    if (XMI.LJSTAT == State::unbounded || XMI.LJSTAT == State::out_of_range) {
        report_infinite_variable(XMI);
    } else {
        report_stationary_point(XMI);
    }
    if (XMI.failed() || XMI.LJPHAS != Phase::infeasible) return;
    hint_at_feasibility_tolerance(XMI);
    Xosmjc(XMI);
}

bool slow_end_is_stationary(const Xolner_Model_Information& XMI, bool optimal) {
    const bool feasible = XMI.LJPHAS == Phase::feasible;
    const double tolerance = feasible ? XMI.RTREDG : infeasibility_stationarity_tolerance(XMI);
    const bool small_gradient = XMI.RVRGRM < XMI.RVJACM * tolerance;
    // In phase 2 only where no slack gains as it grows, as at the test of optimality; in phase 1 only where no held row
    // is worth violating: see relax_rows_worth_violating.
    if (feasible) return (optimal || small_gradient) && slack_growth(XMI) == Slack_Growth::none;
    return small_gradient && !a_row_is_worth_violating(XMI, infeasibility_gradient_tolerance(XMI));
}

void end_on_slow_convergence(Xolner_Model_Information& XMI, bool optimal) {
    if (!complete_point(XMI)) return;

    const bool feasible = XMI.LJPHAS == Phase::feasible;
    const bool stationary =
        slow_end_is_stationary(XMI, optimal) && (!feasible || is_feasible_for_caller(XMI, XMI.RTNWTR));
    // A stationary point has been evaluated and completed before; any other of the search for an optimum is judged.
    if (feasible && !stationary && !XMI.LSDWGT && !complete_point_to_judge(XMI)) return;
    const Message message = !feasible    ? Message::infeasible_slow_convergence
                            : stationary ? Message::optimal_slow_convergence
                                         : Message::feasible_slow_convergence;
    Xonmsg(XMI, message, Delivery::screen_flushed, {.P1 = XMI.RTDFLV, .P3 = XMI.LFNICR});
    if (stationary) {
        set_outcome(XMI, State::optimal_interior, branch::normal);
    } else {
        set_outcome(XMI, State::slow_progress, branch::not_optimal);
    }
    Xosmjc(XMI);
}

void end_without_progress(Xolner_Model_Information& XMI) {
    XMI.LBRANCH = branch::not_optimal;
    if (!complete_point(XMI)) return;
    if (XMI.LJPHAS == Phase::feasible && !XMI.LSDWGT && !complete_point_to_judge(XMI)) return;

    if (XMI.LJPHAS == Phase::infeasible) {
        const bool hint_follows = nearly_feasible(XMI, XMI.RTNWMB);
        Xonmsg(XMI, Message::infeasible_no_change, hint_follows ? Delivery::screen : Delivery::screen_flushed);
        hint_at_feasibility_tolerance(XMI);
    } else {
        Xonmsg(XMI, Message::feasible_no_change, Delivery::screen_flushed);
    }
    XMI.LJSTAT = State::no_progress;
    Xosmjc(XMI);
}

void end_short_of_caller_tolerance(Xolner_Model_Information& XMI) {
    XMI.LBRANCH = branch::not_optimal;
    if (!complete_point_to_judge(XMI)) return;
    Xonmsg(XMI, Message::rows_short_of_newton_tolerance, Delivery::screen_flushed);
    XMI.LJSTAT = State::no_progress;
    Xosmjc(XMI);
}

void report_error_at_current_point(Xolner_Model_Information& XMI) {
    const bool feasible = XMI.LJPHAS == Phase::feasible;
    Xonmsg(XMI, feasible ? Message::function_error_near_feasible_point : Message::function_error_tightening,
           Delivery::screen_flushed);
}

void end_on_function_errors(Xolner_Model_Information& XMI) {
    if (!XMI.LSSPAC) return end_out_of_memory(XMI);
    Xoptad(XMI, /*report=*/true);  // before the outcome is stored, since it may store one of its own
    set_outcome(XMI, State::function_errors, branch::aborted);
    XMI.LSFERR = true;
}

void end_out_of_memory(Xolner_Model_Information& XMI) {
    report_lack_of_memory(XMI, Message::no_memory_to_continue);
    set_outcome(XMI, State::out_of_memory, branch::aborted);
    // Memory can run out at a trial point, or half way through an evaluation.
    if (XMI.LJPHAS == Phase::feasible && !XMI.failed()) XMI.LSFERR = !verify_point(XMI);
}

namespace {

/// Whether every variable other than one that only carries the objective has two finite bounds. A fixed variable has,
/// whatever its value: one fixed beyond the range of the variables keeps that value, which may be the true infinity.
bool every_variable_is_boxed(const Xolner_Model_Information& XMI) {
    for (int j = 1; j <= XMI.LJNSTR; ++j) {
        if (carries_objective_value(XMI, j) || is_fixed(XMI, j)) continue;
        if (is_no_lower_bound(XMI, XMI.XMIN(j)) || is_no_upper_bound(XMI, XMI.XMAX(j))) return false;
    }
    return true;
}

/// Whether a variable other than one that only carries the objective has reached the limit RTMAXV, or a slack runs away
/// with the objective. A slack can reach the limit alone when the phases hold it to +-RTMAXV: its row's value is then
/// large, but the variables are not, and may stay finite at the optimum. Nor does a slack that pays to grow run away
/// where its growth moves a variable towards a finite bound: unscaled, a row such as 2x^6 >= 1 with x <= 99999 meets
/// the true infinity before x meets its bound, and the solve stops there short of the optimum.
bool a_variable_reached_the_limit(Xolner_Model_Information& XMI) {
    for (int j = 1; j <= XMI.LJNSTR; ++j) {
        if (!carries_objective_value(XMI, j) && std::abs(XMI.XSOL(j)) >= infinite_size(XMI, j)) return true;
    }
    return a_slack_runs_away(XMI);
}

/// Whether the point itself shows that no variable can be unbounded: every variable has two finite bounds, or only a
/// slack reached the limit.
bool point_shows_nothing_unbounded(Xolner_Model_Information& XMI) {
    return every_variable_is_boxed(XMI) || !a_variable_reached_the_limit(XMI);
}

/// Whether "unbounded" is no conclusion: the point shows that nothing can be unbounded, or the objective did not fall
/// on the way to the limit as its slope promised.
bool nothing_is_unbounded(Xolner_Model_Information& XMI) {
    return point_shows_nothing_unbounded(XMI) || XMI.main_loop.limit_without_fall;
}

Final_Point judged(bool holds) {
    return holds ? Final_Point::holds : Final_Point::misses;
}

/// Whether the search for a feasible point stopped on the iteration limit, at the caller's request or on function
/// errors: no verdict on the point, which may satisfy the caller's rows all the same. A stop on the time limit is not
/// judged so, in either phase: once the time is up the rows are not evaluated again to test the point, since one more
/// call of every row may take as long as the solve has taken; it is judged from the residuals kept instead.
bool stopped_before_feasible(const Xolner_Model_Information& XMI) {
    const State state = XMI.LJSTAT;
    const bool stopped =
        state == State::feasibility_started || state == State::iteration_limit || state == State::function_errors;
    // Under the dual option the phase says that the new bounds are not met, not the rows.
    return stopped && XMI.LJPHAS != Phase::feasible && !XMI.LSDWGT;
}

/// Whether the ending is a stop that no evaluation after it judges, and whose point is judged from the residuals that
/// GRES keeps, in the caller's units: a stop on the iteration limit or at the caller's request in the search for an
/// optimum, any stop on the time limit, after which no row may be evaluated again, and the stop of the iteration limit
/// 0 before a fresh solve has begun.
bool stopped_with_kept_residuals(const Xolner_Model_Information& XMI) {
    const State state = XMI.LJSTAT;
    const bool feasible = XMI.LJPHAS == Phase::feasible;
    const bool on_limit_when_feasible = feasible && (state == State::iteration_limit || state == State::time_limit);
    const bool on_time_limit = state == State::time_limit || state == State::feasibility_time_limit;
    const bool before_start = state == State::model_read && XMI.LKITER == 0 && XMI.LBRANCH == branch::iteration_limit;
    // Under the dual option the statuses say that the new bounds are not met, whatever the rows.
    return !XMI.LSDWGT && (on_limit_when_feasible || on_time_limit || before_start);
}

/// Whether GRES holds the residuals of the point itself. In the search for a feasible point it does at each stop: the
/// residuals of the start, those that the presolve put back with its starting point, those of the last accepted Newton
/// step (a step that is undone puts its residuals back too), and in the post-triangular rows those that the stop has
/// adjusted. After it GRES is the point's own where LSGRES says so; a move onto a bound, a failed Newton restoration or
/// a step cut short may have left it out of date.
bool residuals_are_current(const Xolner_Model_Information& XMI) {
    return XMI.LJPHAS == Phase::newton || XMI.LSGRES;
}

/// The test of a stop judged from the residuals kept. Where a move has made them out of date at a stop on the iteration
/// limit or at the caller's request, the rows are evaluated once more, and GRES is left as it was for a later OPTIMIZE.
/// Once the time is up no row may be evaluated: such a point in the search for an optimum is not known to hold, as
/// after RESTART, and the other stops on the time limit keep the statuses of their state.
Final_Point judge_stop(Xolner_Model_Information& XMI) {
    if (residuals_are_current(XMI)) return judged(kept_residuals_hold_for_caller(XMI));
    if (XMI.LJSTAT == State::time_limit && XMI.LJPHAS == Phase::feasible) return Final_Point::misses;
    if (XMI.LJSTAT != State::iteration_limit) return Final_Point::not_judged;
    const Time_Limit_Pause pause(XMI);
    return judged(holds_for_caller(XMI, Final_Slacks::left));
}

/// Tells the document that the point satisfies the caller's rows although the solver's verdict said otherwise.
void tell_point_holds(Xolner_Model_Information& XMI, bool own_tolerance_missed) {
    if (!own_tolerance_missed) {
        to_document(XMI, Spacing::blank_around,
                    " ** The point satisfies every row and bound to RTNWTR in the units of the model.");
    } else {
        to_document(XMI, Spacing::blank_before, " ** The point satisfies every row and bound to RTNWTR",
                    " in the units of the model,");
        to_document(XMI, Spacing::blank_after, "    although the rows in the solver's units still miss",
                    " its feasibility tolerance.");
    }
}

/// Evaluates the rows at the point in the caller's units, and tells the document where they hold although the
/// solver's verdict said otherwise. `own_tolerance_missed`: the verdict rests on rows that still miss the solver's own
/// feasibility tolerance, which the document then names.
Final_Point judge_verdict(Xolner_Model_Information& XMI, bool own_tolerance_missed,
                          Final_Slacks slacks = Final_Slacks::put_in_range) {
    const bool holds = holds_for_caller(XMI, slacks);
    if (!holds || XMI.failed()) return judged(holds);
    tell_point_holds(XMI, own_tolerance_missed);
    return Final_Point::holds;
}

/// Whether the search for an optimum was cut short by function errors, or by a lack of memory at a point that satisfies
/// the rows to RTNWMA in the solver's units.
bool aborted_when_feasible(const Xolner_Model_Information& XMI) {
    if (XMI.LJPHAS != Phase::feasible) return false;
    return XMI.LJSTAT == State::function_errors || (XMI.LJSTAT == State::out_of_memory && !XMI.LSFERR);
}

/// Tests the point in the caller's units, with the slacks put in range. Where every row was evaluated, GRES is the
/// point's own, as RESTART judges it; where one could not be, GRES is not.
Final_Point judge_as_given(Xolner_Model_Information& XMI) {
    const Caller_Test test = test_for_caller(XMI);
    if (test == Caller_Test::holds) XMI.LSGRES = true;
    if (test == Caller_Test::not_evaluated) XMI.LSGRES = false;
    return judged(test == Caller_Test::holds);
}

}  // namespace

bool ended_as_infeasible(const Xolner_Model_Information& XMI) {
    const State state = XMI.LJSTAT;
    const bool stationary = state == State::optimal_interior || state == State::optimal_vertex;
    const bool stopped = state == State::slow_progress || state == State::no_progress;
    // Under the dual option the phase says that the new bounds are not met, not the rows.
    return (stationary || stopped) && XMI.LJPHAS != Phase::feasible && !XMI.LSDWGT;
}

bool stopped_short_of_optimum(const Xolner_Model_Information& XMI) {
    const State state = XMI.LJSTAT;
    const bool stopped = state == State::slow_progress || state == State::no_progress;
    // Under the dual option the statuses say that the new bounds are not met, whatever the rows.
    return stopped && XMI.LJPHAS == Phase::feasible && !XMI.LSSQRS && !XMI.LSTRIA && !XMI.LSDWGT;
}

bool square_system_failed(const Xolner_Model_Information& XMI) {
    if (!XMI.LSSQRS && !XMI.LSTRIA) return false;
    switch (XMI.LJSTAT) {
        case State::presolve_infeasible:
        case State::out_of_range:
        case State::slow_progress: return true;
        // A model declared recursive that is not does not fit its declaration, wherever it stands.
        case State::structural_error: return !XMI.LSTRIA;
        default: return false;
    }
}

void judge_final_point(Xolner_Model_Information& XMI) {
    Final_Point& point = XMI.main_loop.final_point;
    point = Final_Point::not_judged;
    const State state = XMI.LJSTAT;
    if (state == State::out_of_range && XMI.main_loop.limit_before_feasible != Final_Point::not_judged) {
        // Xofsta tested the rows before its closing lines, which said what it found.
        point = XMI.main_loop.limit_before_feasible;
        if (point == Final_Point::holds) tell_point_holds(XMI, /*own_tolerance_missed=*/false);
        return;
    }
    if (aborted_when_feasible(XMI)) {
        // The errors may have come at a trial point, or from derivatives alone at a point that satisfies the rows. A
        // derivative beyond RTMAXJ stops the line search half way through its Newton steps, where a row that binds may
        // still hold as an inequality with room to spare: the rows are judged as the caller gave them. So are they
        // where memory ran out: the test in the solver's units that the ending made does not tell.
        point = judge_as_given(XMI);
    } else if (square_system_failed(XMI)) {
        // The Newton steps aim at RTNWMJ in the scaled rows, and the presolve at its own row tolerances; a system that
        // fails a test of its structure may still be satisfied where it stopped.
        point = judge_verdict(XMI, /*own_tolerance_missed=*/false);
    } else if (XMI.LSSQRS) {
        return;
    } else if (ended_as_infeasible(XMI)) {
        point = judge_verdict(XMI, /*own_tolerance_missed=*/true);
    } else if (stopped_short_of_optimum(XMI)) {
        // The rows hold to the Newton tolerance in the solver's units, or the closing line says that one does not; in
        // either case the point is feasible only where the caller's rows and bounds hold.
        point = judge_verdict(XMI, /*own_tolerance_missed=*/false);
    } else if (stopped_before_feasible(XMI)) {
        // A later OPTIMIZE goes on from a limit or a stop, and must find the point as it was left. The test is part of
        // the ending, which the time limit must not cut short.
        const Time_Limit_Pause pause(XMI);
        const bool resumable = state != State::function_errors;
        point = judge_verdict(XMI, /*own_tolerance_missed=*/true,
                              resumable ? Final_Slacks::left : Final_Slacks::put_in_range);
    } else if (stopped_with_kept_residuals(XMI)) {
        point = judge_stop(XMI);
    } else if (state == State::unbounded && nothing_is_unbounded(XMI)) {
        // Xofsta has told the document that the model is not known to be unbounded; the test says whether the point
        // can be used.
        point = judge_verdict(XMI, /*own_tolerance_missed=*/false);
    } else if (state == State::presolve_infeasible || state == State::out_of_range) {
        // A value beyond RTMAXV, or an inconsistency that the presolve found, where the point may satisfy the caller's
        // rows all the same. Under the dual option the statuses say that the new bounds are not met.
        point = XMI.LSDWGT ? judged(holds_for_caller(XMI)) : judge_verdict(XMI, /*own_tolerance_missed=*/false);
    } else if (state == State::unbounded && !XMI.main_loop.unbounded_at_limit) {
        // Xofsta tested the rows at the limit, and the closing lines said what it found: a row that misses there shows
        // nothing unbounded; the verdict stands where the rows hold.
        point = Final_Point::misses;
    }
}

void judge_restored_point(Xolner_Model_Information& XMI) {
    Final_Point& point = XMI.main_loop.final_point;
    point = Final_Point::not_judged;
    // At a stop before a feasible point was found the ending tested the point by a fresh evaluation of its rows, and
    // left GRES as it was, which is the point's own there as well. Residuals out of date tell nothing, and RESTART
    // evaluates no row: such a point is not known to hold.
    const bool stopped = stopped_before_feasible(XMI) && XMI.LJSTAT != State::function_errors;
    if (stopped || stopped_with_kept_residuals(XMI)) {
        point = residuals_are_current(XMI) ? judged(kept_residuals_hold_for_caller(XMI)) : Final_Point::misses;
    } else if (XMI.LJSTAT == State::unbounded && nothing_is_unbounded(XMI)) {
        // The ending evaluated the rows at this point once more, and GRES has kept what it found. The bounds, the
        // point and the factors of the basis are those that the ending tested, and so is the reduced gradient unless
        // an OUTPUT before SAVE priced it again. The file keeps the fall of the last line search and the objective at
        // the start of phase 2; in a file of an older build that lacks them, a variable at the limit stays unbounded,
        // as most are, where its rows hold.
        point = judged(kept_residuals_hold_for_caller(XMI));
    } else if (XMI.LJSTAT == State::unbounded && !XMI.main_loop.held_within_nonlinear_terms &&
               !kept_residuals_hold_at_limit(XMI)) {
        // The ending kept the residuals that it tested at the limit, and the file whether the rows that miss by more
        // than the rounding of their known terms held within that of their nonlinear terms at the point.
        point = Final_Point::misses;
    } else if (aborted_when_feasible(XMI)) {
        // A stop on function errors or out of memory in the search for an optimum kept what its test found, unless a
        // row could not be evaluated: the point is then not known to hold.
        point = residuals_are_current(XMI) ? judged(kept_residuals_hold_for_caller(XMI)) : Final_Point::misses;
    } else if (square_system_failed(XMI) || (!XMI.LSSQRS && ended_as_infeasible(XMI)) ||
               stopped_short_of_optimum(XMI) || XMI.LJSTAT == State::presolve_infeasible ||
               XMI.LJSTAT == State::out_of_range) {
        // The ending tested the rows once more in the caller's units, as for "unbounded", with the slacks put in range,
        // and GRES has kept what it found: a square or recursive system that failed, an ending as infeasible, a stop of
        // the search for an optimum for slow or no progress, and an ending on a value beyond RTMAXV or in the presolve,
        // whose point may satisfy the rows all the same.
        point = judged(kept_residuals_hold_for_caller(XMI));
    }
}

}  // namespace xolner

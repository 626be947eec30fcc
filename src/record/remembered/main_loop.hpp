#pragma once

#include <limits>
#include <vector>

namespace xolner {

/// An ending that is no verdict on the point (a limit, a stop, function errors), or whose verdict rests on the solver's
/// own units or on the limit RTMAXV (infeasible, unbounded, a value beyond RTMAXV, a failed square system), has its
/// point evaluated once more and tested against every row and bound to RTNWTR in the caller's units.
enum class Final_Point : unsigned char {
    not_judged,  // the state says all
    holds,       // every row and bound holds
    misses,      // a row or bound misses; for "unbounded": and nothing can be unbounded there, or a variable is at
                 // the limit
};

/// What the main loop needs when an interrupted optimization is resumed within the same solve.
struct Main_Loop_Memory {
    double Dlast = 0.0;  // the dual variable at the last test of its weight
    int Ncall = 0;       // sweeps over the rows that the last step took
    int N15 = 0;         // successive requests for an exchange proposal
    // What the ending found when it evaluated its point once more in the caller's units: beside LJSTAT the one other
    // word from which the caller's statuses are read. judge_final_point writes it at every ending of OPTIMIZE, and
    // INPUT at its own ending on function errors.
    Final_Point final_point = Final_Point::not_judged;
    // The last line search took a variable to the limit RTMAXV, but its values turned up before the end of the step:
    // what judge_final_point weighs when the ending is "unbounded".
    bool limit_without_fall = false;
    // The ending of phase 2 at the limit found that the model is unbounded there: what its closing lines said, and what
    // judge_final_point reads for the statuses. Not saved: RESTART judges the same question from the residuals that
    // this test kept, without the fall of the last line search.
    bool unbounded_at_limit = false;
    // That test found a row that misses by more than the rounding of its known terms, but within that of its nonlinear
    // terms, which it measured by the derivatives at the point. The residuals kept do not show it, and RESTART
    // evaluates nothing, so the save file keeps this word.
    bool held_within_nonlinear_terms = false;
    // The ending of the search for a feasible point at the limit tested its point in the caller's units before its
    // closing lines: what they said, and what judge_final_point reads for the statuses. Not saved, as above.
    Final_Point limit_before_feasible = Final_Point::not_judged;
    // The objective RVOBJO when the slow ending last set the reduced Hessian aside to try the reduced gradient
    // itself; NaN when it has not.
    double gradient_tried_at = std::numeric_limits<double>::quiet_NaN();
    // The structural variables when the tightening at an optimum of phase 2 last failed at the floor of the Newton
    // tolerance; empty when it has not.
    std::vector<double> feasibility_lost_at;
    int rescaled_at = -1;  // the iteration in which phase 1 last rescaled the model before calling it infeasible
    // The sum of infeasibilities when phase 1 last relaxed rows that were worth violating: it does so again only below.
    double relaxed_more_at = 1e300;
    // The rows that phase 1 relaxed so, while their slacks still stand on the bounds: a line search that only changes
    // the basis leaves them relaxed, although their slacks are where the bounds would have them.
    std::vector<int> rows_relaxed_at_bound;
    // The objective RVOBJO when phase 2 last started, so that its change since then is known; NaN before that.
    double objective_at_phase_2_start = std::numeric_limits<double>::quiet_NaN();
    // The objective RVOBJO at the point from which its change is measured for the tests of stationarity, and the
    // values there of the variables of the row that carries the objective, in the row's order: phase 2's start, or a
    // later point once a variable that keeps its value has moved since.
    double objective_change_base = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> objective_row_values;
    // The last step of phase 1 counts as one that ended at a bound only because it was a full step of the SLP or SQP
    // subproblem: no variable reached a bound in the line search itself. Its change of the objective still measures
    // progress, as that of any interior step does.
    bool full_step_as_bound = false;
    // The largest residual RVGMAX of the point at which the phase's best value (RVINFM or RVOBJM) was taken. That value
    // measures the progress of later points only while the Newton tolerance still allows this residual.
    double best_residual = 0.0;
};

}  // namespace xolner

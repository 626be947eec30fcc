// The ways in which an optimization ends. Each sets the state LJSTAT and the branch code LBRANCH, and tells the caller
// why. In phase 1 the post-triangular variables have not been kept up to date, so each ending computes them first.
// judge_final_point then decides, in one place for every ending, whether the point is to be tested in the caller's
// units, and leaves the outcome beside LJSTAT; interface/final_status.cpp reads the caller's statuses from the two.
#pragma once

#include "model/model_measures.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// A checkpoint: notes where a later OPTIMIZE can resume, and tests the iteration limit, a request to stop and the time
/// limit. Returns whether the optimization goes on.
[[nodiscard]] bool Xostop(Xolner_Model_Information& XMI, Resume_Point point);

/// The ending when the time limit has passed between two calls of FDEval: at the last point that a checkpoint kept,
/// with the time-limit state. The next OPTIMIZE starts again from that point.
void end_at_kept_point(Xolner_Model_Information& XMI);

/// The ending at an optimum, for which the caller has set LJSTAT, or when a variable has reached infinity (LSRANG).
/// `log_time` is the iteration log's.
void Xofsta(Xolner_Model_Information& XMI, double& log_time);

/// Whether a superbasic slack beyond the range of the variables, on a side of its row that has no bound, still improves
/// the objective as it grows, and the basic variables that move with it let it grow without end: the row's value runs
/// away as a variable does when it reaches infinity, and Xofsta calls the model unbounded, however the reduced gradient
/// looks; it must be the point's own, and the factors too. Overwrites what the forward solve of the tangent leaves,
/// which every later use forms afresh.
[[nodiscard]] bool a_slack_runs_away(Xolner_Model_Information& XMI);

/// What the superbasic slacks on a side of their row that has no bound say of a point of phase 2, to first order: which
/// of them, if it doubled, would change the objective by more than the optimality tolerance allows.
enum class Slack_Growth {
    none,
    // One within the range of the variables, whose reduced gradient passes the tolerance: that gradient is small only
    // in the units of its row, and the point passes the test of optimality without being an optimum.
    within_range,
    // One beyond the range: its row's value runs away, and a_slack_runs_away tells whether the model lets it.
    beyond_range,
};

/// The question that every verdict of optimality in phase 2 asks of the slacks, the test of optimality and the slow
/// ending alike: a point is optimal only where it gives none. A slack beyond the range comes first.
[[nodiscard]] Slack_Growth slack_growth(const Xolner_Model_Information& XMI);

/// Whether the point reached after LFNICR iterations without a significant change is stationary, as far as the
/// reduced gradient tells, and no slack gains as it grows. `optimal` is the verdict of the optimality test.
bool slow_end_is_stationary(const Xolner_Model_Information& XMI, bool optimal);

/// The ending after LFNICR iterations without a significant change. `optimal` is the verdict of the optimality test.
/// In phase 2 the residuals must be those of the point itself.
void end_on_slow_convergence(Xolner_Model_Information& XMI, bool optimal);

/// The ending when the objective no longer changes although the tolerances are minimal. In the search for an optimum
/// the point is completed, and judge_final_point tests it in the caller's units.
void end_without_progress(Xolner_Model_Information& XMI);

/// The ending when even the Newton iterations at their smallest tolerance leave a row beyond it in the solver's units:
/// the floor RTNWMJ, or below it the residual that RTNWTR allows in the caller's units. The point is completed, and
/// judge_final_point tests it in the caller's units.
void end_short_of_caller_tolerance(Xolner_Model_Information& XMI);

/// Tells the caller of a function error at or right beside the current point, from which there is no step to take back.
void report_error_at_current_point(Xolner_Model_Information& XMI);

/// The ending after function errors, or out of memory if that was their cause.
void end_on_function_errors(Xolner_Model_Information& XMI);

/// The ending when the work array is too small.
void end_out_of_memory(Xolner_Model_Information& XMI);

/// Sets main_loop.final_point, the one word beside LJSTAT from which the caller's statuses are read, at the end of
/// every optimization: where the ending is no verdict on the point, or its verdict rests on the solver's own units or
/// on the limit RTMAXV, the point is evaluated once more and tested against the caller's rows and bounds. These are:
/// - function errors in phase 2: they may have come at a trial point, or from derivatives alone; and a lack of memory
///   there, at a point that the ending found to satisfy the rows to RTNWMA in the solver's units only;
/// - a stop before a feasible point was found, on a limit, at the caller's request or on function errors: the point
///   may satisfy the caller's rows all the same;
/// - a failed square system, which the solver tells by its own tolerances;
/// - a point called infeasible: the sum of infeasibilities is measured in the scaled rows and aimed at RTNWMI there,
///   and a point can satisfy the caller's rows to RTNWTR while that sum stays above it;
/// - a stop of the search for an optimum for slow or no progress (stopped_short_of_optimum): its rows hold to the
///   Newton tolerance in the solver's units, which a large scale factor can make a miss of RTNWTR in the caller's, or,
///   in the ending short of that tolerance (end_short_of_caller_tolerance), a row misses it there and may hold in the
///   caller's units all the same;
/// - an ending on the limit RTMAXV, which stands for infinity, and which a slack of a relaxed row can reach at a point
///   that satisfies every row (before a feasible point was found, Xofsta tests the rows before its closing lines, so
///   that they call nothing unbounded where the point holds); "unbounded" where nothing can be (see the Final_Point
///   value misses); and "unbounded" at a variable that reached the limit, where the rows are held only to the Newton
///   tolerance in force (Xofsta tests them in the caller's units before its closing lines, and the statuses read what
///   it found). Only the slacks and the objective row are free of the limit there: a variable without a bound of its
///   own, other than the objective, is still held to RTMAXV;
/// - an inconsistency that the presolve found, or a value beyond the range there, at a point that may satisfy the
///   caller's rows all the same.
/// Where the point holds although the solver's verdict said otherwise, the document says so.
/// The other stops on a limit or at the caller's request, in the search for an optimum and on the time limit in every
/// phase, are tested against the caller's rows and bounds from the residuals kept, with no evaluation, where they are
/// the point's own; where a move has made them out of date, by one more evaluation while the time is not up. Model
/// status 7 promises a point that satisfies them, in every phase.
void judge_final_point(Xolner_Model_Information& XMI);

/// Sets main_loop.final_point for a state that RESTART has read, which the ending that saved it had judged, from the
/// residuals kept with it, with no call of FDEval: a stop on a limit or at the caller's request, where they are out of
/// date not known to hold; "unbounded" where the point shows that nothing can be, tested as the ending tested it, and
/// at a variable that reached the limit, where the rows missed there; a failed square or recursive system, tested as
/// its ending tested it; an ending as infeasible outside a square system; a stop of the search for an optimum for slow
/// or no progress, tested by its ending as the infeasible endings are; one there on function errors or a lack of
/// memory, whose ending kept the residuals that it tested unless a row could not be evaluated, and then not known to
/// hold; and an ending on a value beyond RTMAXV before a feasible point, or in the presolve. The other endings keep the
/// statuses of their state.
void judge_restored_point(Xolner_Model_Information& XMI);

/// Whether the ending is a stop of the search for an optimum for slow or no progress that is no verdict on the point,
/// outside a square or recursive system and the dual option: convergence too slow at a point that is not stationary,
/// no change in the objective at minimal tolerances, or a row short of the Newton tolerance there. Its point is
/// feasible only where the caller's rows and bounds hold.
bool stopped_short_of_optimum(const Xolner_Model_Information& XMI);

/// Whether a square or recursive system ended without being solved, by its structure, its presolve, slow progress or a
/// value beyond RTMAXV. The point is then checked against the caller's rows and bounds as well. A model declared
/// recursive that is not has not failed as a system: it is not one.
bool square_system_failed(const Xolner_Model_Information& XMI);

/// Whether the optimization ended by calling the point infeasible: stationary in phase 1, or stopped there because
/// convergence was too slow or the sum of infeasibilities no longer fell.
bool ended_as_infeasible(const Xolner_Model_Information& XMI);

}  // namespace xolner

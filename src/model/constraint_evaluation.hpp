// Values of the rows, through the caller's FDEval.
//
// The solver works on a scaled model: variable j is XSOL(j) * CSCL(j) in the caller's units, and row i is divided by
// the factor of its slack. The residual of row i is
//
//     GRES(i) = (FDEval's value - RHSV(i)) / CSCL(n + i) + linear terms + slack.
//
// A range of rows is given as positions in the row order RNTO. An evaluation that fails sets Function_Error; one that
// must end the optimization sets LSFERR. Callers test XMI.evaluation_failed() afterwards.
#pragma once

#include <span>
#include <vector>

#include "record/solver_record.hpp"

namespace xolner {

/// Forms the residuals of the rows at positions from..to. A partial evaluation (full = false) leaves out the linear
/// rows, whose GRES becomes 0, but every LFXON3-th is made a full one.
///
/// A basic slack takes up its row's residual as far as its bounds allow, unless it is the column `keep` (0 for none).
/// RVGMAX and RVGLCM receive the largest and the sum of the absolute residuals that remain, and the result is minus
/// their sum weighted by the multipliers UM: the error in the objective. A full evaluation in phase 0 moves no slack
/// and leaves these three at 0. After phase 0 a residual that is not finite sets Function_Error.
double Xonst3(Xolner_Model_Information& XMI, bool full, int from, int to, int keep = 0);

/// Whether `bound`, a bound of `column`, has been moved inside because a row was undefined on it.
bool is_moved_bound(const Xolner_Model_Information& XMI, int column, double bound);

/// Forms the residual of one row, without moving its slack. Under Keep_Point the caller keeps XUNS current.
void Xorowv(Xolner_Model_Information& XMI, int row);

/// Evaluates `rows` at XSOL in one series of calls, errors ignored and not counted, and returns those that are
/// undefined there: all of them, or only the first. Neither GRES nor Function_Error changes. For variables about to be
/// put on a bound that they have only come near (model/bound_placement.hpp): the rows were evaluated where they stand,
/// and may be undefined on the bound.
std::vector<int> undefined_rows(Xolner_Model_Information& XMI, std::span<const int> rows, bool first_only = false);

/// Forms the residuals of all rows with no help from the order of the rows or from spare memory, and tells whether the
/// point satisfies them within RTNWMA. A basic slack takes up what it can, and an evaluation error is not counted.
bool verify_point(Xolner_Model_Information& XMI);

/// Whether `miss`, a distance in the solver's units from a bound of `column` or, for a slack, from its row's range, is
/// within `tolerance` in the caller's units. A miss that is NaN is not. Every test of feasibility in the caller's units
/// goes by this one.
inline bool holds_in_caller_units(const Xolner_Model_Information& XMI, double miss, int column, double tolerance) {
    return (XMI.LSSCAL ? miss * XMI.CSCL(column) : miss) <= tolerance;
}

/// Whether the point satisfies every row and bound as the caller gave them, within RTNWTR in the caller's units. The
/// limit RTMAXV, which stands for an infinite side of a range, does not count, so a slack may take any value that its
/// row allows. The rows are evaluated with no help from the order of the rows, and an evaluation error is not counted.
/// When they hold, the slacks take the values of their rows, within the caller's range (the objective row's slack its
/// value, which has no range), and GRES what remains, so that the report shows the point;
/// a point from which the optimization may be resumed is left as it was, GRES included.
enum class Final_Slacks { put_in_range, left };
bool holds_for_caller(Xolner_Model_Information& XMI, Final_Slacks slacks = Final_Slacks::put_in_range);

/// The same test, telling a point that misses from one at which FDEval could not evaluate a row (or a callback failed).
enum class Caller_Test { holds, misses, not_evaluated };
Caller_Test test_for_caller(Xolner_Model_Information& XMI, Final_Slacks slacks = Final_Slacks::put_in_range);

/// The same test from the residuals that GRES keeps, with no call of FDEval: for a stop that must make no more calls,
/// or need not. GRES must be the point's own in every row (LSGRES after the first phase, and the post-triangular rows
/// adjusted); a residual that is not a number does not hold. Nothing changes.
bool kept_residuals_hold_for_caller(Xolner_Model_Information& XMI);

/// The same test as holds_for_caller, for a point that keeps its slacks where they are, as an ending at the limit
/// RTMAXV reports them, and where a row that misses RTNWTR in the caller's units still holds within the rounding of its
/// largest term: such terms are as large as the limit there. The terms known without derivatives (the slack, the
/// right-hand side, a linear term) are tried first; for a row that misses by more, the derivatives at the point are
/// evaluated to measure the terms of its nonlinear part, each derivative times its variable, so the answer says
/// whether they were needed. GRES takes the residuals of the rows. kept_residuals_hold_at_limit gives the answer of the
/// known terms from them after RESTART, which evaluates nothing.
enum class Limit_Test { misses, holds, holds_within_nonlinear_terms };
Limit_Test test_for_caller_at_limit(Xolner_Model_Information& XMI);
bool kept_residuals_hold_at_limit(Xolner_Model_Information& XMI);

/// Stores FDEval's value of one row at the unscaled point x in GRES(row).
void Xonst2(Xolner_Model_Information& XMI, int row, const Real_Vector& x);

/// Calls FDEval at the unscaled point x for the rows at positions from..to, and stops at the first that fails. Values
/// go to GRES or, under Derivative_Mode, derivatives go to JACE; both unscaled.
void Xofdev(Xolner_Model_Information& XMI, int from, int to, const Real_Vector& x);

/// The nonlinear entries of a row.
struct Nonlinear_Entries {
    int first;       // their first position in the row-wise Jacobian
    int last;        // their last position
    int count;       // NJ for the callbacks
    int caller_row;  // the row in the caller's numbering
};

/// Lists the nonlinear variables of a row in JCNM, in the caller's numbering. JCNM must be defined.
Nonlinear_Entries Xojcol(Xolner_Model_Information& XMI, int row);

/// Reports that the derivative for a position of JACE is NaN, and replaces it by 0 in JACR.
void Xonanj(Xolner_Model_Information& XMI, int row, int position);

}  // namespace xolner

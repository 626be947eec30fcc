// The ratio tests, which bound the step along the search direction and name the critical variable that bounds it.
//
// Both choose by the distance to a bound relaxed by the variable's tolerance CLMX, which favours large pivots, and then
// return the exact step to the bound of the variable chosen.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Where the step tests stop a variable that moves towards `bound`, the one place where they meet the range of the
/// variables in place of a bound. A slack meets a side of its row that has no bound, which is at the true infinity,
/// at the range of the variables, as a free variable does, while it is within that range: the tests then find it
/// critical there and drop it as no real bound, so that the step starts from an estimate and not from the longest step
/// that the superbasics allow. The feasibility phase, which drops nothing, and a slack beyond the range meet only the
/// true infinity, and so does the objective.
double step_limit(const Xolner_Model_Information& XMI, int variable, double bound);

/// Whether the range of the variables holds a variable that moves at `rate` from `value`: the variable lies within the
/// range there, and the step tests stop it at a bound or at the range. A variable beyond the range, as a slack is whose
/// row's bound lies far out, and one that carries the objective towards a side without a bound, are held only by their
/// own bounds, however far these lie.
bool is_held_to_range(const Xolner_Model_Information& XMI, int variable, double value, double rate);

/// The range against which the longest steps along DIR are measured. The range of the variables, RTMAXV, spans the
/// moves of a variable that it holds, and a step that would carry the fastest such variable across it is known to be
/// too long; a variable without a range sets no such step. So where the fastest superbasic is held to the range this is
/// RTMAXV; where faster superbasics have no range it grows with them, so that the fastest superbasic held to the range
/// still spans RTMAXV at the longest step; where no superbasic that moves is held to the range it is the true infinity.
/// The variables are taken where the direction starts, at `origin`.
double range_of_superbasic_moves(const Xolner_Model_Information& XMI, const Real_Vector& origin);

/// The same for the line search, whose path also moves the basic variables along the tangent X2, in the positions that
/// the search moves: the fastest variable held to the range, superbasic or basic, spans no more at the longest step
/// than the fastest superbasic would if the range held it. A slow variable held to the range, such as the slack of a
/// row beside a variable that the direction hardly moves, keeps the range of the superbasics' moves. A trial point of
/// the search is no origin: a variable that one trial takes across the edge of the range is still held by it.
double range_of_moves(const Xolner_Model_Information& XMI, const Real_Vector& origin);

/// The test over the superbasics, which move along DIR (RVDIRM must be set). Leaves the largest step in RVTHMA, and the
/// critical superbasic in LJCLCR and LJCLSB (0 for none), with its list position in LJCLSP and its bound in RVBDCR and
/// RVBDSB. With `max_one` only a variable that blocks a step below 1.5 becomes critical.
void Xomxss(Xolner_Model_Information& XMI, bool max_one);

/// Whether the critical superbasic LJCLSB heads for a side of its row without a bound: RVBDSB is the true infinity and
/// the phase is not the feasibility phase, the rule by which step_limit meets that bound at the range of the variables,
/// whether or not the slack still lies within the range. RVTHMA only takes the slack to the range of the variables,
/// where nothing holds it: a test that would take LJCLSB over as the critical variable drops it, as the test over the
/// basic variables does, so that no trial point puts it on that side. Every step test that takes LJCLSB over asks this
/// first; the objective, which reaches its infinity when it is unbounded, is still taken over.
bool superbasic_meets_no_bound(const Xolner_Model_Information& XMI);

/// The test over the basic variables, which move along the tangent X2, in the rows that the last forward solve listed
/// in HLP1. Outside phase 0 it starts from the result of Xomxss. Leaves the largest step in RVTHMX, the line search's
/// first step in RVTHE3, and the critical variable in LJCLCR (0 for none), LJINCR and RVBDCR. A degenerate step puts
/// the critical variable on its bound, where its rows are defined there (it may then evaluate them: callers test
/// XMI.failed() afterwards), gives RVTHMX = 0 and, unless the variable is fixed, sets LSDEGI. `unit_step` tells that
/// the natural length of the step is 1.
void Xomxsb(Xolner_Model_Information& XMI, bool unit_step);

/// Whether there is a critical variable, and it is basic.
bool critical_is_basic(const Xolner_Model_Information& XMI);

/// Puts the critical variable LJCLCR on its bound RVBDCR where its rows are defined there, as
/// put_on_bound_where_defined does, and marks what a move makes out of date: the residuals (LSGRES) and, for a
/// nonlinear variable, the reduced gradient (LSREDG). Returns whether the variable is on the bound; if not, it stays
/// within its tolerance of it.
bool put_critical_on_bound(Xolner_Model_Information& XMI);

}  // namespace xolner

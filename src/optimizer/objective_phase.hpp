// The objective that is being minimized, and what has to be reset when it changes.
//
// RVOBJO is always minimized: in phase 1 it is the sum of the infeasibilities, and in phase 2 the model's objective
// with the sign that makes it so. Its size RVOBJB = max(|RVOBJO|, 1) scales the objective tolerances.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Starts phase 2 at a feasible point whose objective column has the unscaled value `objective`. It evaluates the
/// derivatives of the post-triangular rows, so test XMI.evaluation_failed(); then call reset_objective_tolerances.
void Xosrch(Xolner_Model_Information& XMI, double objective);

/// Moves the weight of the dual option's objective (1 - RVWEIG) * objective + RVWEIG * D halfway towards 1, or drops
/// the term once the dual variable D has reached zero. Does nothing while the weight is 1 and D is positive.
void Xodual(Xolner_Model_Information& XMI);

/// The dual variable D: the last structural column.
inline double dual_variable(const Xolner_Model_Information& XMI) {
    return XMI.XSOL(XMI.LJNSTR);
}

/// Sets RVOBJB from RVOBJO.
void update_objective_size(Xolner_Model_Information& XMI);

/// Sets from RVOBJB the floor RTDFMN of the objective tolerance and the level RTDFLV of an insignificant change.
void update_objective_levels(Xolner_Model_Information& XMI);

/// For a new objective: the two levels, and the objective tolerance RTOBJT that goes with the Newton tolerance.
void reset_objective_tolerances(Xolner_Model_Information& XMI);

/// Sets RVOBJO to the phase-1 objective: the infeasibilities, plus the error that the residuals may hide. Returns that
/// error.
double measure_infeasibility(Xolner_Model_Information& XMI);

/// In phase 1, measures the objective afresh and widens the expected change and the tolerance to match.
void renew_phase_1_objective(Xolner_Model_Information& XMI);

/// Clears the counts of good, bad and fruitless line searches.
void reset_progress_counters(Xolner_Model_Information& XMI);

}  // namespace xolner

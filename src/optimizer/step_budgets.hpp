// How far the SLP and SQP subproblems may go.
//
// A subproblem is bounded by a budget of inner iterations (LFSLPI; LFSQPI and LFSQPB) and by RVLMDO, a limit on the
// change of the objective that it predicts: a trust region measured in units of the objective. After the line search
// these grow or shrink with the ratio of the actual to the predicted change.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// After the line search along an SLP direction.
void update_slp_budget(Xolner_Model_Information& XMI);

/// After the line search along an SQP direction. Also drops the superbasics that the subproblem took to their bounds.
void update_sqp_budget(Xolner_Model_Information& XMI);

/// With the new reduced gradient after an SQP step: cuts the budget if the gradient fell much less than the subproblem
/// promised, or if the superbasic set has changed.
void review_sqp_gradient(Xolner_Model_Information& XMI);

}  // namespace xolner

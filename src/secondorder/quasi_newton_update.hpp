// The update of the reduced-Hessian factor (secondorder/reduced_hessian.hpp) after a step.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Applies the BFGS update for the step RVTHOP along DIR, from the reduced gradients RGLD before and RGRA after it,
/// unless LSHUPD is set. After a single basis change it also transforms the factor to the new superbasics, which
/// overwrites DIR, X1 and X2; if that is not possible, LKNBAS becomes basis_change::general. Keeps the age LJRAGE, and
/// switches to steepest descent when it is zero. Callers test XMI.failed() afterwards.
void Update_Rhes(Xolner_Model_Information& XMI);

}  // namespace xolner

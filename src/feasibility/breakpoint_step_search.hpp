// The step search of phase 0 along breakpoints.
//
// The ratio test stops at the first bound. This search goes on: a basic variable that reaches a bound stays there while
// the others move. With linearized rows the sum of the absolute residuals is then piecewise linear in the step, with a
// breakpoint wherever a variable stops or a residual changes sign. The search walks from breakpoint to breakpoint while
// the sum falls steeply enough.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// The value of LMMXSF and of LMMXST that chooses such a search. The other is 0, the ratio test.
inline constexpr int breakpoint_search = 1;

/// Chooses the step RVTHMX along the Newton direction X2, whose nonzero rows the solve has listed in HLP1, and predicts
/// the change RVEDGL in the sum of the residuals. LJCLCR (0 for none), LJINCR and RVBDCR describe the stopped variable
/// with the largest direction. The direction of the other variables that cannot move at all is set to 0.
///
/// When the relaxed rows spoil the slope from the start, one more row is relaxed instead, and LSSTBC tells that the
/// exchange for its slack is ready for the factorization driver. Test XMI.failed() and LSSPAC afterwards.
void Xomxs0(Xolner_Model_Information& XMI);

}  // namespace xolner

// The long-step ratio test of the tightening iterations, which LMMXST chooses.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Chooses the step along the Newton direction X2 when each basic variable stops at its bound while the others go on.
/// The merit, the sum of the absolute linearized residuals, is then piecewise linear in the step, and its breakpoints
/// are passed for as long as it falls fast enough.
///
/// Needs GRES, its sum RVGLCM, and the list HLP1 of the solve for X2, which it destroys. Leaves the step in RVTHMX and
/// the expected change of the merit in RVEDGL. For a step below 1, LJCLCR, LJINCR and RVBDCR describe the fastest of
/// the variables that have stopped. Any other variable that cannot move at all is taken out of X2. Test LSSPAC
/// afterwards.
void Xomxs1(Xolner_Model_Information& XMI);

}  // namespace xolner

// The tangent: the direction of all variables that keeps the linearized constraints satisfied.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Extends the direction DIR of the superbasics by -B^-1 S DIR for the basic variables, into X2 by variable, and counts
/// the superbasics that move in LKASUP. With `all_rows` the post-triangular rows are solved too and the rest of X2 is
/// zero. Leaves the list of the solve for the ratio test, and overwrites X1 and NWK2.
void Xotang(Xolner_Model_Information& XMI, bool all_rows);

}  // namespace xolner

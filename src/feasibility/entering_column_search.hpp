// The choice of a column to replace a basic variable that has blocked a Newton step.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Chooses the column LJCOLI that enters the basis in place of the critical variable LJCLCR, weighing the size of each
/// pivot against the room that its column has to carry `change`, the critical variable's negated direction.
///
/// `fast` admits pivots down to RTPIVA; otherwise they must exceed 1.01. When no column will do, `fallback` (phase 0)
/// relaxes a row and lets its slack enter, and may then choose another LJCLCR; without it LJCOLI is 0.
///
/// LBINVR and RVFPIV describe the exchange for the factorization driver, which the caller has to call. UM and X1 are
/// overwritten. Test XMI.failed() afterwards.
void Xobsch(Xolner_Model_Information& XMI, bool fast, bool fallback, double change);

}  // namespace xolner

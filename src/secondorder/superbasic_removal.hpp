// Removal of variables from the superbasic set and from the free list (basis/reduced_gradient.hpp). The entries of RGRA
// and DIR travel with those of RGFR.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Removes the critical variable LJCLCR from the superbasic set, and returns the position at which it then stands. When
/// it is not superbasic, sets LKNBAS to basis_change::general and returns LKNSUP + 1. Without a critical variable,
/// returns 0.
int Xodlc1(Xolner_Model_Information& XMI);

/// Removes the superbasic at `position`, and its column of the reduced-Hessian factor if one is in use. A fixed
/// variable leaves the free list too. Returns the position at which the variable then stands.
int Xodlcl(Xolner_Model_Information& XMI, int position);

/// Makes the variable at `position` a fixed one, by exchanging it with the last free one. LKNSUP is left to the caller.
void Xosbrm(Xolner_Model_Information& XMI, int position);

}  // namespace xolner

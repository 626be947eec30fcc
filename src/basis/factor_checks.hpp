// Self-tests of the factors against the basis itself, for small models: each costs a solve or a product for every pivot
// step. A finding is explained in the document and ends the solve with a fatal system error.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Tests the diagonal of U, the map RWCL, and that the solves in both directions turn the basis into the identity, to
/// the tolerance RTLUPS. Overwrites NWK1 and the list of the last solve, and leaves NWK2 zero.
void Xotslu(Xolner_Model_Information& XMI);

/// Tests that L times U is the basis; there must be no updates. Overwrites NWK1 and leaves NWK2 zero.
void LueqB(Xolner_Model_Information& XMI);

/// Tests that the nonbasic variables are marked as fixed in BASC exactly when their bounds are equal.
void check_basis_status(Xolner_Model_Information& XMI);

}  // namespace xolner

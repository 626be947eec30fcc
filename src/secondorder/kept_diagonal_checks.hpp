// The test, in the checked build, that a kept element of the diagonal of the reduced Hessian is what Xohdia gives now.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Computes the element of `variable` again and stops the process unless it has the same bits as `kept`. Leaves X1
/// and NWK2 zero, and overwrites HLP1, LKNSOL and RTMXUC.
void test_kept_diagonal(Xolner_Model_Information& XMI, int variable, double kept);

}  // namespace xolner

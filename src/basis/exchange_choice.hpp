// The first half of the factorization driver: which exchange the reason LBINVR leads to.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Completes the exchange that LBINVR asks for, if any, and records it in BASC, LJCLCR, LJCOLI and RVFPIV. The factors
/// are still those of the old basis afterwards. Returns false when no acceptable exchange exists. Test XMI.failed().
[[nodiscard]] bool choose_exchange(Xolner_Model_Information& XMI);

}  // namespace xolner

#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Records in BASC that variable `entering` replaces `leaving` in the basis; the factors are not touched. It is a fatal
/// system error, which leaves BASC unchanged, when `leaving` is not free to leave, or `entering` is basic already or is
/// a frozen slack.
void Xobchn(Xolner_Model_Information& XMI, int entering, int leaving);

}  // namespace xolner

// The verb OUTPUT: hands the result of a solve to the caller.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Calls Status and then Solution with the current point in the caller's terms, and sets Output_Done once Status has
/// accepted. Unless a callback fails, the solver is left in a state from which it can go on.
void OUTPUT(Xolner_Model_Information& XMI);

}  // namespace xolner

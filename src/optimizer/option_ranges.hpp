// The ranges of the numerical options.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Forces the options into their ranges. A value outside its range is replaced by the bound that it violates, with a
/// warning in the document; a NaN is raised to the low bound. Nothing is refused.
void clamp_options(Xolner_Model_Information& XMI);

}  // namespace xolner

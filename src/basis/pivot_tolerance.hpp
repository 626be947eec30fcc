// RTPIIR, the working relative pivot tolerance, trades sparsity for stability. It doubles at once when an inversion
// gives poor factors, and is halved only after a long run of good ones. It stays between the option RTPIVR and 0.9.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Adapts RTPIIR to the growth RTUMAX and the smallest pivot RTPIVI of complete factors. Returns true when these are so
/// poor that the inversion must be repeated with the new tolerance. Factors that are merely poor get no updates.
[[nodiscard]] bool adapt_pivot_tolerance(Xolner_Model_Information& XMI);

/// The part of the adaptation that answers a large RTUMAX, with the same result.
bool raise_tolerance_for_growth(Xolner_Model_Information& XMI);

}  // namespace xolner

// The growth of the superbasic set.
#pragma once

#include "record/solver_record.hpp"

namespace xolner {

/// Adds the most promising nonbasic variables to the superbasic set, once the reduced gradient on the present subspace
/// has fallen below the level RVSUPL or progress has stalled, and sets the next level. Extends DIR, its statistics and
/// the reduced-Hessian factor for them. For a new set, callers first restore RVSUPL from RVSUPN. They test XMI.failed()
/// and LSSPAC afterwards.
void Xosuad(Xolner_Model_Information& XMI);

}  // namespace xolner

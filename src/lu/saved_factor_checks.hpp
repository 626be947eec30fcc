// Checks of the LU's vectors in a state that RESTART has read back (see model/saved_state_checks.hpp): the work files
// of a factorization that ended early, and the factors, in the parts that a solve with them reads.
#pragma once

#include "core/range_checks.hpp"

namespace xolner::lu {

class Saved_Factor_Checks : public Range_Checks {
public:
    using Range_Checks::Range_Checks;

    bool bump_vectors();
    bool factor_vectors();

private:
    bool solved_steps_start_inside(Count u_room);
};

}  // namespace xolner::lu

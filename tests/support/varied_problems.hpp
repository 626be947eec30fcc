// A few small problems that between them pass through every stage of a solve and call every callback that describes a
// model: for tests that put a whole solve under some strain.
#pragma once

#include "support/classic_problems.hpp"

namespace xolner::test {

/// The optimum of a system of equations, which has no objective, is given as 0.
std::vector<Classic_Problem> varied_problems();

}  // namespace xolner::test

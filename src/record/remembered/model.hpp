// What the model layer keeps between calls.
#pragma once

#include <vector>

namespace xolner {

struct Model_Memory {
    // The JAC argument of FDEval when only a value is wanted. Many callbacks fill JAC whatever the mode, so it must be
    // storage that nothing reads.
    std::vector<double> discarded_derivatives;
    // Derivatives have been evaluated since the basis was factorized, so the factors are those of an older Jacobian.
    bool jacobian_is_newer = false;
};

}  // namespace xolner

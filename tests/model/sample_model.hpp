#pragma once

#include "support/test_model.hpp"

namespace xolner::test {

/// Every type of row, with linear and nonlinear entries mixed. Counting from 0, the entries are at these positions,
/// with the nonlinear ones starred:
///
///            x    y    z
///     row 0  0*   3*   6
///     row 1  1         7
///     row 2       4*   8
///     row 3  2*   5
inline Model sample_model() {
    Model model;
    const Formula x = model.add_variable(0.0, 1.0, 4.0);
    const Formula y = model.add_variable(-5.0, 2.0);
    const Formula z = model.add_variable(-infinity, 3.0, 10.0);
    model.add_row(x * y + 2.0 * z == 5.0);
    model.add_row(3.0 * x - z >= -1.0);
    model.add_row(square(y) + y + 0.5 * z <= 9.0);
    model.minimize(exp(x) - 4.0 * y + 7.0);
    return model;
}

}  // namespace xolner::test

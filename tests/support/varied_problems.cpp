/*
 * Builds small models, each paired with its known optimum, and lists them with a few classic
 * problems. Hooks, second derivatives and settings are varied so that different callbacks and
 * solution paths come into play.
 */
#include "support/varied_problems.hpp"

#include <cmath>

namespace xolner::test {
namespace {

/// Two pre-triangular rows, a start from which Newton's method finds no feasible point, and a post-triangular
/// objective.
Classic_Problem staged() {
    Model model;
    const Formula a = model.add_variable(0.5, 1.0), b = model.add_variable();
    const Formula x = model.add_variable(-infinity, 2.0), y = model.add_variable(-infinity, 2.0);
    const Formula height = model.add_variable(0.5, 1.0), cost = model.add_variable();
    // The lower bound 0.5 rules out -2, so a = 2 and then b = 1. The circle-like row becomes (1 +
    // x²)² + y² = 4, where the start gives 29. The optimum is x = 0, y = √3, hence cost -√3.
    model.add_row(square(a) == 4.0);
    model.add_row(b + a == 3.0);
    model.add_row(square(1.0 + square(x)) + square(y) == 4.0 * b);
    model.add_row(height == 1.0 + square(x));
    model.add_row(cost == log(height) - y);
    model.minimize(cost);
    model.second_derivatives = Second_Derivatives::lagrangian;
    // An empty hook still matters: the callback is registered only when one is set.
    model.on_order = [](const Order_Call&) {};
    model.on_interval = [](Interval_Call& call) {
        // Hooks see rows in the caller's numbering, from 1 here, so row 4 is the one defining
        // `height`.
        if (call.row == 4) call.g_max = 0.0;  // minus the square of x
    };
    return {"staged", model, -std::sqrt(3.0)};
}

Classic_Problem square_system() {
    Model model;
    const std::vector<Formula> x = model.add_variables(5, -infinity, 3.0);
    // The indices wrap around: for k = 4 the row couples x[4] with x[0] and x[2], and its right
    // side is 5.
    for (int k = 0; k < 5; ++k) model.add_row(x[k] * square(x[k]) + x[(k + 1) % 5] - 0.5 * x[(k + 3) % 5] == 1.0 + k);
    model.set(XOIDEF_SQUARE, 1);
    return {"square", model, 0.0};
}

Classic_Problem recursive_system() {
    Model model;
    const std::vector<Formula> x = model.add_variables(3, 0.1, 1.0);
    // Each row brings in one new variable, so they can be solved in turn: 3, then 12 / 3 = 4, then
    // log(5).
    model.add_row(square(x[0]) == 9.0);
    model.add_row(x[0] * x[1] == 12.0);
    model.add_row(exp(x[2]) - x[1] == 1.0);
    model.set(XOIDEF_SQUARE, 2);
    return {"recursive", model, 0.0};
}

/// The dual option, with three bounds that the start violates.
Classic_Problem warm_start() {
    Model model;
    const Formula x = model.add_variable(0.0, 1.0, 10.0);
    const Formula y = model.add_variable(-1.0, 2.0, 3.0);
    const Formula z = model.add_variable(-5.0, 0.0, 5.0);
    model.add_row(x + y + square(z) <= 20.0);
    model.minimize(square(x - 1.0) + square(y + 3.0) + square(z - x + 1.0) + 2.0 * x + 6.0);
    for (Row& row : model.rows) row.status = 1;
    // The optimum depends on these bounds: x = 3, y = -1, z = 2 give 4 + 4 + 0 + 6 + 6 = 20,
    // whereas the original bounds would allow 11 at x = 0, z = -1.
    model.bound_updates = {{.variable = 0, .lower = 3.0}, {.variable = 1, .upper = 1.0}, {.variable = 2, .lower = 0.5}};
    model.set(XOIDEF_INISTAT, 1);
    return {"dual", model, 20.0};
}

}  // namespace

std::vector<Classic_Problem> varied_problems() {
    Classic_Problem directional = classic_problem("hs43");
    directional.model.second_derivatives = Second_Derivatives::directional;
    return {staged(),
            classic_problem("transport"),
            classic_problem("hs40"),
            directional,
            square_system(),
            recursive_system(),
            warm_start()};
}

}  // namespace xolner::test

/*
 * Builds small optimisation models whose best objective value is known, so that tests can compare
 * a solver's answer with it. Each builder adds its variables, then its rows, then the objective,
 * and returns the model with its name and optimum. Nothing is cached: a request for the list or
 * for a single name builds all the problems again, so a caller may alter its copy freely. Where
 * the optimum has a closed form it is written as one, otherwise as a rounded decimal, which limits
 * how tight a comparison can be.
 */
#include "support/classic_problems.hpp"

#include <cmath>
#include <stdexcept>

namespace xolner::test {
namespace {

/// Variables with common bounds, numbered from 1 as in the literature.
class Variables {
public:
    Variables(Model& model, const std::vector<double>& start, double lower = -infinity, double upper = infinity) {
        // Variables join the model in the order of the start values, all with the same bounds, and
        // are free in both directions by default.
        for (const double value : start) variables_.push_back(model.add_variable(lower, value, upper));
    }
    // The checked access makes a wrong number throw: 0 becomes a huge index and fails just like a
    // number past the end.
    const Formula& operator()(int k) const { return variables_.at(k - 1); }

private:
    std::vector<Formula> variables_;
};

Classic_Problem projection() {
    Model model;
    const Variables x(model, {0, 0});
    model.add_row(x(1) + x(2) <= 2.0);
    model.minimize(square(x(1) - 1.0) + square(x(2) - 2.0));
    // The optimum is at (0.5, 1.5), where the row is active and both squares are 0.25.
    return {"projection", model, 0.5};
}

/// Dantzig's transportation problem.
Classic_Problem transport() {
    Model model;
    // The lower bound 0 belongs to the problem: without it negative shipments would be allowed.
    // The total demand of 900 fits the supply of 950.
    const Variables x(model, {0, 0, 0, 0, 0, 0}, 0.0);
    model.add_row(x(1) + x(2) + x(3) <= 350.0);
    model.add_row(x(4) + x(5) + x(6) <= 600.0);
    model.add_row(x(1) + x(4) >= 325.0);
    model.add_row(x(2) + x(5) >= 300.0);
    model.add_row(x(3) + x(6) >= 275.0);
    model.minimize(0.09 * (2.5 * x(1) + 1.7 * x(2) + 1.8 * x(3) + 2.5 * x(4) + 1.8 * x(5) + 1.4 * x(6)));
    // Shipping 50, 300, 0 and 275, 0, 275 costs 0.09 * 1707.5 = 153.675. The first and fourth
    // routes cost the same, so 0 and 325 on them do equally well; compare the objective, not the
    // point.
    return {"transport", model, 153.675};
}

Classic_Problem hs1() {
    Model model;
    const Formula x = model.add_variable(-infinity, -2.0);
    const Formula y = model.add_variable(-1.5, 1.0);
    model.minimize(100.0 * square(y - square(x)) + square(1.0 - x));
    // Both squares vanish at (1, 1), which the bound on y leaves feasible.
    return {"hs1", model, 0.0};
}

Classic_Problem hs7() {
    Model model;
    const Variables x(model, {2, 2});
    model.add_row(square(1.0 + square(x(1))) + square(x(2)) == 4.0);
    model.minimize(log(1.0 + square(x(1))) - x(2));
    // At (0, sqrt(3)) the row is 1 + 3 = 4 and the logarithm is zero. The start (2, 2) violates
    // the row, which is 29 there.
    return {"hs7", model, -std::sqrt(3.0)};
}

Classic_Problem hs14() {
    Model model;
    const Variables x(model, {2, 2});
    model.add_row(0.25 * square(x(1)) + square(x(2)) <= 1.0);
    model.add_row(x(1) - 2.0 * x(2) == -1.0);
    model.minimize(square(x(1) - 2.0) + square(x(2) - 1.0));
    // The inequality is active at the optimum, about (0.823, 0.911), where the objective is about
    // 1.3935.
    return {"hs14", model, 9.0 - 2.875 * std::sqrt(7.0)};
}

Classic_Problem hs19() {
    Model model;
    const Formula x = model.add_variable(13.0, 20.1, 100.0);
    const Formula y = model.add_variable(0.0, 5.84, 100.0);
    model.add_row(square(x - 5.0) + square(y - 5.0) >= 100.0);
    // Points must lie within 9.1 of (6, 5) and at least 10 from (5, 5), which leaves a thin
    // crescent. The optimum sits at its lower tip, near (14.095, 0.843), and the start lies
    // outside the smaller circle.
    model.add_row(square(x - 6.0) + square(y - 5.0) <= 82.81);
    model.minimize(pow(x - 10.0, 3) + pow(y - 20.0, 3));
    return {"hs19", model, -6961.81381};
}

Classic_Problem hs35() {
    Model model;
    const Variables x(model, {0.5, 0.5, 0.5}, 0.0);
    model.add_row(x(1) + x(2) + 2.0 * x(3) <= 3.0);
    model.minimize(9.0 - 8.0 * x(1) - 6.0 * x(2) - 4.0 * x(3) + 2.0 * square(x(1)) + 2.0 * square(x(2)) + square(x(3)) +
                   2.0 * x(1) * x(2) + 2.0 * x(1) * x(3));
    // At (4/3, 7/9, 4/9) the row is exactly 3 and the objective 9/81.
    return {"hs35", model, 1.0 / 9.0};
}

Classic_Problem hs40() {
    Model model;
    const Variables x(model, {0.8, 0.8, 0.8, 0.8});
    model.add_row(x(1) * square(x(1)) + square(x(2)) == 1.0);
    model.add_row(square(x(1)) * x(4) - x(3) == 0.0);
    model.add_row(square(x(4)) - x(2) == 0.0);
    // As the objective is maximised, the optimum is positive. The powers of 2 with exponents -1/3,
    // -1/2, -11/12 and -1/4 satisfy all three rows, and their product is 2 to the power -2, or
    // 0.25.
    model.maximize(x(1) * x(2) * x(3) * x(4));
    return {"hs40", model, 0.25};
}

Classic_Problem hs43() {
    Model model;
    const Variables x(model, {0, 0, 0, 0});
    // The four squares are built once and used in every row and in the objective.
    const Formula a = square(x(1)), b = square(x(2)), c = square(x(3)), d = square(x(4));
    model.add_row(a + b + c + d + x(1) - x(2) + x(3) - x(4) <= 8.0);
    model.add_row(a + 2.0 * b + c + 2.0 * d - x(1) - x(4) <= 10.0);
    model.add_row(2.0 * a + b + c + 2.0 * x(1) - x(2) - x(4) <= 5.0);
    model.minimize(a + b + 2.0 * c + d - 5.0 * x(1) - 5.0 * x(2) - 21.0 * x(3) + 7.0 * x(4));
    // At (0, 1, 2, -1) the first and third rows are active with 8 and 5, while the second has one
    // unit to spare.
    return {"hs43", model, -44.0};
}

Classic_Problem hs64() {
    Model model;
    // The small lower bound keeps the divisors in the row and the objective away from zero. At the
    // start the row is 156, far above its limit of 1.
    const Variables x(model, {1, 1, 1}, 1e-5);
    model.add_row(4.0 / x(1) + 32.0 / x(2) + 120.0 / x(3) <= 1.0);
    model.minimize(5.0 * x(1) + 50000.0 / x(1) + 20.0 * x(2) + 72000.0 / x(2) + 10.0 * x(3) + 144000.0 / x(3));
    return {"hs64", model, 6299.842428};
}

Classic_Problem hs71() {
    Model model;
    const Variables x(model, {1, 5, 5, 1}, 1.0, 5.0);
    model.add_row(x(1) * x(2) * x(3) * x(4) >= 25.0);
    // The start meets the product row exactly with 25 but gives 52 here, so a solver has to
    // restore feasibility first.
    model.add_row(square(x(1)) + square(x(2)) + square(x(3)) + square(x(4)) == 40.0);
    model.minimize(x(1) * x(4) * (x(1) + x(2) + x(3)) + x(3));
    return {"hs71", model, 17.0140173};
}

Classic_Problem hs78() {
    Model model;
    // The start is infeasible: the first row gives 12.25 instead of 10, the second -2 instead of
    // 0.
    const Variables x(model, {-2, 1.5, 2, -1, -1});
    model.add_row(square(x(1)) + square(x(2)) + square(x(3)) + square(x(4)) + square(x(5)) == 10.0);
    model.add_row(x(2) * x(3) - 5.0 * x(4) * x(5) == 0.0);
    model.add_row(x(1) * square(x(1)) + x(2) * square(x(2)) == -1.0);
    model.minimize(x(1) * x(2) * x(3) * x(4) * x(5));
    return {"hs78", model, -2.91970041};
}

Classic_Problem hs100() {
    Model model;
    // The start is feasible; the first row is 114 there and the last is -4.
    const Variables x(model, {1, 2, 0, 4, 0, 1, 1});
    model.add_row(2.0 * square(x(1)) + 3.0 * pow(x(2), 4) + x(3) + 4.0 * square(x(4)) + 5.0 * x(5) <= 127.0);
    model.add_row(7.0 * x(1) + 3.0 * x(2) + 10.0 * square(x(3)) + x(4) - x(5) <= 282.0);
    model.add_row(23.0 * x(1) + square(x(2)) + 6.0 * square(x(6)) - 8.0 * x(7) <= 196.0);
    model.add_row(
        4.0 * square(x(1)) + square(x(2)) - 3.0 * x(1) * x(2) + 2.0 * square(x(3)) + 5.0 * x(6) - 11.0 * x(7) <= 0.0);
    model.minimize(square(x(1) - 10.0) + 5.0 * square(x(2) - 12.0) + pow(x(3), 4) + 3.0 * square(x(4) - 11.0) +
                   10.0 * pow(x(5), 6) + 7.0 * square(x(6)) + pow(x(7), 4) - 4.0 * x(6) * x(7) - 10.0 * x(6) -
                   8.0 * x(7));
    return {"hs100", model, 680.6300573};
}

Classic_Problem hs113() {
    Model model;
    // The start satisfies all eight rows, the fifth with 35 against 40 and the seventh with -4
    // against 0.
    const Variables x(model, {2, 3, 5, 5, 1, 2, 7, 3, 6, 10});
    model.add_row(4.0 * x(1) + 5.0 * x(2) - 3.0 * x(7) + 9.0 * x(8) <= 105.0);
    model.add_row(10.0 * x(1) - 8.0 * x(2) - 17.0 * x(7) + 2.0 * x(8) <= 0.0);
    model.add_row(-8.0 * x(1) + 2.0 * x(2) + 5.0 * x(9) - 2.0 * x(10) <= 12.0);
    model.add_row(3.0 * square(x(1) - 2.0) + 4.0 * square(x(2) - 3.0) + 2.0 * square(x(3)) - 7.0 * x(4) <= 120.0);
    model.add_row(5.0 * square(x(1)) + 8.0 * x(2) + square(x(3) - 6.0) - 2.0 * x(4) <= 40.0);
    model.add_row(0.5 * square(x(1) - 8.0) + 2.0 * square(x(2) - 4.0) + 3.0 * square(x(5)) - x(6) <= 30.0);
    model.add_row(square(x(1)) + 2.0 * square(x(2) - 2.0) - 2.0 * x(1) * x(2) + 14.0 * x(5) - 6.0 * x(6) <= 0.0);
    model.add_row(-3.0 * x(1) + 6.0 * x(2) + 12.0 * square(x(9) - 8.0) - 7.0 * x(10) <= 0.0);
    model.minimize(square(x(1)) + square(x(2)) + x(1) * x(2) - 14.0 * x(1) - 16.0 * x(2) + square(x(3) - 10.0) +
                   4.0 * square(x(4) - 5.0) + square(x(5) - 3.0) + 2.0 * square(x(6) - 1.0) + 5.0 * square(x(7)) +
                   7.0 * square(x(8) - 11.0) + 2.0 * square(x(9) - 10.0) + square(x(10) - 7.0) + 45.0);
    return {"hs113", model, 24.3062091};
}

}  // namespace

std::vector<Classic_Problem> classic_problems() {
    return {projection(), transport(), hs1(),  hs7(),  hs14(), hs19(),  hs35(),
            hs40(),       hs43(),      hs64(), hs71(), hs78(), hs100(), hs113()};
}

Classic_Problem classic_problem(const std::string& name) {
    // The temporary list lives until the loop ends, and returning through the reference copies the
    // problem out before the list is destroyed.
    for (Classic_Problem& problem : classic_problems()) {
        if (problem.name == name) return problem;
    }
    throw std::invalid_argument("no classic problem " + name);
}

}  // namespace xolner::test

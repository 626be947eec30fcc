// A test model brought to the point where the optimizer asks for a search direction, and checks of such directions.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "support/loaded_model.hpp"

namespace xolner::test {

using Matrix = std::vector<std::vector<double>>;

/// A model with linear rows, and a convex quadratic or a linear objective, drawn at random. The start is feasible and
/// inside the bounds; the optimum has bounds and inequalities active. The variables differ in size, so scaling matters.
struct Random_Program {
    int variables = 8;
    int equations = 2;
    int inequalities = 3;
    bool quadratic = true;
    double room = 0.5;  // of the inequalities at the start; a negative value makes the start infeasible
    double box = 2.0;   // the largest distance from the start to a bound

    Model draw(unsigned seed) const;
};

/// The model after the feasibility phase, with fresh factors and reduced gradient, and a superbasic set in
/// steepest-descent mode.
class Subspace : public Loaded_Model {
public:
    explicit Subspace(const Model& test_model);

    /// Enters SQP mode, with the identity as its factor or without one, and with budgets that do not bind.
    void enter_sqp(bool with_factor);
    void enter_slp();

    /// Makes the work array full, but for this many words.
    void leave_words(int words);

    /// XSOL + step X2 for the structural variables, in the caller's units.
    std::vector<double> point(double step = 0.0) const;
    double objective(double step = 0.0) const;

    /// Z'HZ for the superbasics, from the model's formulas and the tangents, in scaled units.
    Matrix reduced_hessian();
    /// R'R.
    Matrix factor_product() const;

    /// X2 agrees with DIR, keeps the linearized rows satisfied, and its full step stays within all bounds.
    testing::AssertionResult is_feasible_direction() const;
    /// RGFR holds each nonbasic variable once, and RGRA what a fresh pricing gives for it.
    testing::AssertionResult is_free_list_intact();

private:
    double scale(int column) const { return XMI.LSSCAL ? XMI.CSCL(column) : 1.0; }
};

/// Makes the point degenerate, by raising the lower bounds of the basic variables to their values.
void put_basics_on_bounds(Xolner_Model_Information& XMI);

void expect_near(const Matrix& actual, const Matrix& expected, double relative_tolerance = 1e-9);

}  // namespace xolner::test

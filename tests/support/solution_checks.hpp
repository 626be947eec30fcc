// Checks of a solve that trust nothing but the model's formulas and what Status and Solution have delivered.
//
// Tolerances are relative to the size of the terms involved, and absolute below 1. A failure shows the log.
#pragma once

#include <gtest/gtest.h>

#include "support/test_model.hpp"

namespace xolner::test {

/// The solve returned 0 with a point within all bounds and rows, and the row values and objective belong to it.
testing::AssertionResult is_feasible(const Model& model, const Result& result, double tolerance = 1e-6);

/// The point is feasible, is said to be optimal, and satisfies the first-order conditions with the marginals reported:
/// these balance the gradient, and have the signs that the active bounds and the basis codes call for.
testing::AssertionResult is_optimal(const Model& model, const Result& result, double tolerance = 1e-5);

}  // namespace xolner::test

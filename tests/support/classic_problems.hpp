// Small problems with published optima, written from their formulas. The numbered ones are those of Hock and
// Schittkowski, "Test Examples for Nonlinear Programming Codes" (1981), with their starting points.
#pragma once

#include <string>
#include <vector>

#include "support/test_model.hpp"

namespace xolner::test {

struct Classic_Problem {
    std::string name;
    Model model;
    double optimum;
};

std::vector<Classic_Problem> classic_problems();

/// The problem of this name, which must exist.
Classic_Problem classic_problem(const std::string& name);

}  // namespace xolner::test

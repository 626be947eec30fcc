// Families of models that can be generated at any size. Each leans on another part of the solver.
#pragma once

#include <array>
#include <string_view>

#include "model.hpp"

namespace bench {

/// A chain of `rows` equations, each of which fixes one more variable. The presolve alone solves it.
Model recursive_system(int rows);

/// The same chain, with an objective row that holds every variable: the presolve takes each one out of that row.
Model summed_recursive_system(int rows);

/// Broyden's tridiagonal system with `rows` equations: Newton's method, with factors that do not fill in.
Model banded_system(int rows);

/// Bratu's equation on a square grid of about `rows` points: Newton's method, with factors that fill in.
Model grid_equation(int rows);

/// A pendulum brought to rest by a bounded torque, in about `variables` variables: SQP with many superbasics.
Model optimal_control(int variables);

/// Production and stock of several goods that share machines over time, in about `rows` rows: many changes of basis.
Model linear_program(int rows);

struct Family {
    std::string_view name;
    Model (*generate)(int size);
    std::array<int, 3> sizes;  // 0 for none
};

inline constexpr Family families[] = {
    {"recursive", recursive_system, {10'000, 100'000, 1'000'000}},
    {"summed", summed_recursive_system, {6'000, 60'000, 0}},
    {"banded", banded_system, {10'000, 100'000, 1'000'000}},
    {"grid", grid_equation, {10'000, 40'000, 90'000}},
    {"control", optimal_control, {1'000, 10'000, 100'000}},
    {"linear", linear_program, {2'000, 6'000, 20'000}},
};

}  // namespace bench

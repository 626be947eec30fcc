// The benchmarks' models. Every row is a sum of terms in one variable each, so that evaluation is cheap beside the
// solver's own work and the Hessian is diagonal.
#pragma once

#include <xolner.h>

#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace bench {

enum class Curve { none, square, cube, exponential, sine };

/// slope * z + weight * curve(z), where z is x[variable].
struct Term {
    int variable;
    double slope;
    double weight = 0.0;
    Curve curve = Curve::none;

    bool nonlinear() const { return curve != Curve::none; }
    double value(const double* x) const;
    double derivative(const double* x) const;
    double second_derivative(const double* x) const;
};

struct Variable {
    double start = 0.0;
    std::optional<double> lower;
    std::optional<double> upper;
};

struct Row {
    int type;  // an XOI_ROW_ constant
    double rhs;
    int first_term;
    int term_count;
};

/// A model with an objective row is minimized; one without is a square system of equations.
struct Model {
    std::vector<Variable> variables;
    std::vector<Row> rows;
    std::vector<Term> terms;  // row by row
    std::optional<int> objective_row;

    /// Returns the number of the new variable.
    int add_variable(const Variable& variable);
    /// A variable may appear in one term of a row only.
    void add_row(std::span<const Term> row_terms, int type, double rhs);
    void add_row(std::initializer_list<Term> row_terms, int type, double rhs);
    void minimize(std::span<const Term> row_terms);

    std::span<const Term> terms_of(int row) const;
    /// The most by which the point x violates a row or a bound.
    double violation(const double* x) const;
};

}  // namespace bench

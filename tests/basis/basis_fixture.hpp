// A test model with a chosen basis, and checks of its factors that rest on the Jacobian alone.
//
//     Basis_Fixture basis(random_model({.rows = 30, .columns = 50}, seed));
//     basis.set_basis(variables_from(1, 30));
//     ASSERT_TRUE(basis.factorize());
//     EXPECT_TRUE(basis.factors_are_right());
//
// Variables and rows count from 1, as in the record, and the slack of row i is variable n + i.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "support/loaded_model.hpp"

namespace xolner::test {

/// The sizes of the presolve's parts. They take the first rows and the first variables of a basis, in this order.
struct Fixed_Parts {
    int pre = 0;
    int post = 0;
};

struct Matrix_Pattern {
    int rows;
    int columns;                    // at least as many as rows
    int per_column = 3;             // entries drawn for each column, besides its diagonal
    Fixed_Parts fixed = {};         // the first rows and columns are triangular in the way of these parts
    bool lower_triangular = false;  // the first `rows` columns form a lower triangle
    bool unit_entries = false;      // all entries are 1 or -1, so that sums cancel exactly
};

/// Linear rows `<= 0` in free variables. The first `rows` columns are a basis, unless they have unit entries.
Model random_model(const Matrix_Pattern& pattern, unsigned seed);
/// The same for a matrix given by rows. Its zeros are not stored.
Model linear_model(const std::vector<std::vector<double>>& matrix);

std::vector<int> variables_from(int first, int count);

class Basis_Fixture : public Loaded_Model {
public:
    /// In phase 2 with the Jacobian evaluated, no rescaling due, and the slacks as the basis.
    explicit Basis_Fixture(const Model& test_model);

    /// Makes these m variables the basis, which then has to be factorized, and lists the others in RGFR.
    void set_basis(const std::vector<int>& variables, Fixed_Parts fixed = {});
    /// Moves these nonbasic variables to the front of RGFR, and makes them the superbasics.
    void set_superbasics(const std::vector<int>& variables);
    /// Changes a stored element of both copies of the Jacobian.
    void set_element(int row, int variable, double value);
    /// Fills the work array, up to about this many free words.
    void leave_free_words(int words);

    // These call the driver, and succeed unless the solve has failed or memory has run out.
    testing::AssertionResult factorize(Reason reason = Reason::invert);
    testing::AssertionResult exchange(int entering, int leaving, Reason reason = Reason::exchange);

    /// The product of a vector that goes by row with a column of the Jacobian.
    double product(View<const double> by_row, int variable) const;
    bool is_basic(int variable) const { return XMI.BASC(variable) > status::nonbasic; }

    /// The orders and both copies of U agree, the marks are clear, and solves in both directions have small residuals.
    /// Overwrites the list of the last solve.
    testing::AssertionResult factors_are_right();

    const int m = XMI.LJNROW;
    const int n = XMI.LJNSTR;

private:
    void lay_out_pretriangular_l();

    // Each returns what is wrong, or nothing.
    std::string fault_in_orders() const;
    std::string fault_in_u() const;
    std::string fault_in_column_solve(int variable);
    std::string fault_in_row_solve(int critical);
};

}  // namespace xolner::test

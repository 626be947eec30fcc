/*
 * Tests the renewal of the basis factors for changed Jacobian values in a pivot order that is
 * already known. A basis is first inverted in full, the values are altered in place, and Xorinv
 * then recomputes the factors, which are checked against the basis matrix. Further cases cover a
 * repaired basis, values for which the old order is unstable, a lack of memory and the removal of
 * zeros from the factors.
 */
#include "basis/reinversion.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "basis/basis_fixture.hpp"

namespace xolner::test {
namespace {

/// The first columns of a model as the basis, inverted with its whole pattern.
struct Whole_Factors : Basis_Fixture {
    explicit Whole_Factors(const Model& test_model, Fixed_Parts fixed = {}) : Basis_Fixture(test_model) {
        set_basis(variables_from(1, m), fixed);
        XMI.LSFCZE = true;
        XMI.LOINVL = 1;
        EXPECT_TRUE(factorize());
    }

    // Gives each element a relative change of its own, at most relative_change in size. A zero
    // stays zero. With 1e-2, an element 2 at t = 1 becomes 2 (1 + 0.01 sin 1), about 2.0168.
    void change_values(double relative_change) {
        for (int j = 1; j <= n; ++j) {
            for (int t = XMI.STCL(j); t < XMI.STCL(j + 1); ++t) {
                set_element(XMI.RNUM(t), j, XMI.JACE(t) * (1.0 + relative_change * std::sin(t)));
            }
        }
    }
};

TEST(Reinversion, FollowsTheValuesInTheSamePivotOrder) {
    const Matrix_Pattern patterns[] = {
        {.rows = 10, .columns = 10, .fixed = {.pre = 10}},
        {.rows = 150, .columns = 180, .per_column = 2},
        {.rows = 100, .columns = 120, .fixed = {.pre = 15, .post = 10}},
        {.rows = 30, .columns = 35, .per_column = 60},
    };
    for (const Matrix_Pattern& pattern : patterns) {
        SCOPED_TRACE(pattern.rows);
        Whole_Factors basis(random_model(pattern, 5), pattern.fixed);
        auto& XMI = basis.XMI;
        for (int inversion = 1; inversion <= 2; ++inversion) {
            // The order is read anew in each pass, since the second pass starts from the basis
            // with slacks that ends the first.
            const std::vector<int> order = elements_of(XMI.CBTO);
            for (int round = 1; round <= 2; ++round) {  // the second uses the lists of the first
                basis.change_values(1e-4);
                ASSERT_TRUE(Xorinv(XMI)) << basis.log().text();
                EXPECT_TRUE(basis.factors_are_right());
                EXPECT_EQ(elements_of(XMI.CBTO), order);
            }

            // Another basis, with slacks, needs other lists.
            std::vector<int> variables = variables_from(1, basis.m);
            // Every seventh pivot after LKPPTR goes to a slack. With LKPPTR = 0, m = 30 and n =
            // 35, positions 1, 8, 15, 22 and 29 get variables 36, 43, 50, 57 and 64.
            for (int row = XMI.LKPPTR + 1; row <= basis.m; row += 7) variables[row - 1] = basis.n + row;
            basis.set_basis(variables, pattern.fixed);
            ASSERT_TRUE(basis.factorize());
        }
    }
}

TEST(Reinversion, FollowsABasisThatTheInversionRepaired) {
    // The third list is twice the second, so the matrix is singular and the inversion has to
    // change the basis; LSNEWB confirms that it did.
    Whole_Factors basis(
        linear_model({{1, 1, 2, 3, 4}, {0, 1, 2, 3, 1}, {0, 2, 4, 6, 2}, {0, 1, 1, 2, 2}, {0, 2, 3, 5, 3}}));
    ASSERT_TRUE(basis.XMI.LSNEWB);
    basis.change_values(1e-2);
    ASSERT_TRUE(Xorinv(basis.XMI));
    EXPECT_TRUE(basis.factors_are_right());
}

TEST(Reinversion, GivesWayToAnInversionWhenTheOrderIsNoLongerStable) {
    // The steps count pivots, not rows or columns, and are translated through RNTO and CBTO. Case
    // (1, 1) shrinks the first pivot, (2, 1) enlarges an element below it and (1, 2) one beside
    // it. In the second, 1000 over a pivot of at most 2 is a factor of at least 500, with RTUMXF
    // at 100.
    struct Case {
        int row_step, column_step;  // the element that changes
        double value;
        const char* reason;
    };
    const Case cases[] = {
        {1, 1, 1e-3, "Pivot too small."},
        {2, 1, 1e3, "L-factor too large."},
        {1, 2, 1e3, "U-factor too large."},
    };
    for (const auto& [row_step, column_step, value, reason] : cases) {
        SCOPED_TRACE(reason);
        Whole_Factors basis(linear_model({{2, 1}, {1, 2}}));
        auto& XMI = basis.XMI;
        XMI.RTUMXF = 100.0;
        basis.set_element(XMI.RNTO(row_step), XMI.CBTO(column_step), value);
        // The call still succeeds: the reason is logged and a full inversion supplies right
        // factors.
        ASSERT_TRUE(basis.factorize(Reason::refactorize));
        EXPECT_TRUE(basis.log().contains(reason)) << basis.log().text();
        EXPECT_TRUE(basis.factors_are_right());
    }
}

TEST(Reinversion, LeavesNoListBehindWhenMemoryIsShort) {
    Whole_Factors basis(random_model({.rows = 40, .columns = 40}, 1));
    auto& XMI = basis.XMI;
    basis.leave_free_words(60);
    const int vectors = XMI.Stack_Top;
    EXPECT_FALSE(Xorinv(XMI));
    // Shortage is reported by the false result and by LSSPAC, not as a failure of the record, and
    // the stack must be back at its former height.
    EXPECT_FALSE(XMI.LSSPAC || XMI.failed());
    EXPECT_EQ(XMI.Stack_Top, vectors);
}

TEST(Reinversion, ZerosCanBeRemovedFromTheFactorsAfterwards) {
    const Matrix_Pattern pattern{.rows = 60, .columns = 60, .fixed = {.pre = 5, .post = 5}};
    Whole_Factors basis(random_model(pattern, 3), pattern.fixed);
    auto& XMI = basis.XMI;
    for (int j = 1; j <= basis.n; ++j) {
        for (int t = XMI.STCL(j); t < XMI.STCL(j + 1); ++t) {
            // The zeros are stored values, so they stay in the pattern and pass into the factors.
            // The diagonal is spared.
            if (XMI.RNUM(t) != j && t % 3 != 0) basis.set_element(XMI.RNUM(t), j, 0.0);
        }
    }
    ASSERT_TRUE(basis.factorize());
    const int l_columns = XMI.LKLORG;
    const int u_elements = XMI.LKUFIL;

    Xormzu(XMI);
    Xormzl(XMI);
    EXPECT_TRUE(basis.factors_are_right());
    EXPECT_LT(XMI.LKLORG, l_columns);
    EXPECT_LT(XMI.LKUFIL, u_elements);

    int counted = 0;
    for (int row = 1; row <= basis.m; ++row) {
        counted += XMI.RLEN(row);
        for (int t = XMI.RSTR(row); t < XMI.RSTR(row) + XMI.RLEN(row); ++t) EXPECT_NE(XMI.AMAT(t), 0.0);
    }
    EXPECT_EQ(XMI.LKUFIL, counted);
    // Strictly rising starts mean that no L column is left empty, and the start after the last
    // column must lie just past the final element.
    for (int k = 1; k <= XMI.LKLORG; ++k) EXPECT_LT(XMI.LSOR(k), XMI.LSOR(k + 1));
    for (int t = XMI.LKLFPR + 1; t <= XMI.LKLFIL; ++t) EXPECT_NE(XMI.LMAT(t), 0.0);
    EXPECT_EQ(XMI.LSOR(XMI.LKLORG + 1), XMI.LKLFIL + 1);
}

}  // namespace
}  // namespace xolner::test

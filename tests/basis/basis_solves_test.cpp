/*
 * Runs the solves with the factors directly, on bases that Basis_Fixture has factorized. The tests
 * build a right-hand side with a known answer, or compare two ways to the same answer, and then
 * look at the lists and marks that the solves leave for their callers. Corner cases follow: an
 * empty column at the end of L, and a row asked for a variable that is not basic.
 */
#include "basis/basis_solves.hpp"

#include <gmock/gmock.h>

#include <cmath>

#include "basis/basis_fixture.hpp"

namespace xolner::test {
namespace {

using testing::DoubleNear;
using testing::Each;
using testing::ElementsAre;
using testing::Pointwise;

TEST(BasisSolves, RightHandSideByRowIsSolvedAndScattered) {
    constexpr Fixed_Parts fixed{.pre = 4, .post = 5};
    for (const bool all_rows : {false, true}) {
        SCOPED_TRACE(all_rows);
        Basis_Fixture basis(random_model({.rows = 30, .columns = 40, .fixed = fixed}, 1));
        auto& XMI = basis.XMI;
        basis.set_basis(variables_from(1, 30), fixed);
        ASSERT_TRUE(basis.factorize());

        // The right-hand side is B x for x(j) = j.
        XMI.NWK2.fill(0.0);
        // Columns 5 to 9 have elements in rows 5 to 9 only, so including them does not disturb the
        // shorter solve, which starts at row 10.
        for (int j = fixed.pre + 1; j <= 30; ++j) {
            for (int t = XMI.STCL(j); t < XMI.STCL(j + 1); ++t) XMI.NWK2(XMI.RNUM(t)) += j * XMI.JACE(t);
        }
        // Variable 31 is not basic, so its -7 has to survive the scattering.
        XMI.X1.fill(-7.0);
        Xosolf(XMI, XMI.NWK2, XMI.X1, all_rows);

        const int unsolved = all_rows ? XMI.LKNPRE : XMI.LKPPTR;
        for (int j = unsolved + 1; j <= 30; ++j) EXPECT_NEAR(XMI.X1(j), j, 1e-9);
        EXPECT_EQ(XMI.X1(31), -7.0);
        EXPECT_NEAR(XMI.RTMXUC, 30.0, 1e-9);
        ASSERT_EQ(XMI.LKNSOL, 30 - unsolved);
        // The rows are listed from the last pivot step backwards: k = 1 is step 30.
        for (int k = 1; k <= XMI.LKNSOL; ++k) EXPECT_EQ(XMI.HLP1(k), XMI.RNTO(31 - k));
    }
}

TEST(BasisSolves, SparseTransposedSolveAgreesWithTheDenseOne) {
    constexpr int m = 200;
    Basis_Fixture basis(random_model({.rows = m, .columns = m, .per_column = 1}, 2));
    auto& XMI = basis.XMI;
    basis.set_basis(variables_from(1, m));
    ASSERT_TRUE(basis.factorize());

    // The longer patterns turn dense on the way, or at once.
    for (const int count : {1, 2, 3, 8, 19, 40}) {
        for (int offset = 0; offset < m; offset += 13) {
            const auto solve = [&](bool sparse) {
                XMI.NWK1.fill(0.0);
                XMI.NWK2.fill(0.0);
                for (int k = 1; k <= count; ++k) {
                    // 37 and 200 have no common factor, so up to 40 values of k give distinct
                    // steps; offset 0 starts with steps 38 and 75.
                    const int step = 1 + (offset + 37 * k) % m;
                    XMI.NWK1(XMI.CNTO(step)) = k;
                    XMI.HEAP(k) = step;
                    XMI.HLPZ(XMI.CNTO(step)) = sparse;
                }
                // A negative count announces a sparse right-hand side, with its steps in HEAP and
                // its columns marked in HLPZ; 0 asks for the dense solve. The marks must be
                // cleared by the solve.
                Xobtr1(XMI, XMI.NWK2, XMI.NWK1, sparse ? -count : 0);
                return elements_of(XMI.NWK2);
            };
            const std::vector<double> dense = solve(/*sparse=*/false);
            ASSERT_THAT(solve(/*sparse=*/true), Pointwise(DoubleNear(1e-12), dense)) << count << " from " << offset;
            ASSERT_THAT(elements_of(XMI.HLPZ), Each(0));
        }
    }
}

TEST(BasisSolves, EmptyLastColumnOfLIsPassedOver) {
    Basis_Fixture basis(random_model({.rows = 12, .columns = 16, .per_column = 30}, 3));
    auto& XMI = basis.XMI;
    basis.set_basis(variables_from(1, 12));
    ASSERT_TRUE(basis.factorize());

    // The new column starts just past the last element, where it also ends. The -1 is no row, so
    // reading a pivot there would lead out of the arrays.
    XMI.LSOR(++XMI.LKLORG + 1) = XMI.LKLFIL + 1;
    XMI.LPIV(XMI.LKLFIL + 1) = -1;
    EXPECT_TRUE(basis.factors_are_right());

    XMI.NWKZ(1) = 1.0;
    XMI.HLPZ(1) = XMI.HLP1(1) = 1;
    EXPECT_GE(Xospup(XMI, XMI.NWKZ, XMI.HLP1, XMI.HLPZ, 1), 1);
}

TEST(BasisSolves, RowOfANonbasicVariableIsFatal) {
    Basis_Fixture basis(linear_model({{1, 2}, {3, 4}}));
    auto& XMI = basis.XMI;
    ASSERT_TRUE(basis.factorize());

    // The slacks 3 and 4 are basic, so variable 2 has no row. The fives show that UM is left alone
    // on failure.
    XMI.UM.fill(5.0);
    XMI.LJINCR = 1;
    Xobtrl(XMI, XMI.X1, XMI.UM, 2);
    EXPECT_TRUE(XMI.failed());
    EXPECT_TRUE(basis.log().contains("not found in Cbto."));
    EXPECT_THAT(elements_of(XMI.UM), ElementsAre(5.0, 5.0));
}

}  // namespace
}  // namespace xolner::test

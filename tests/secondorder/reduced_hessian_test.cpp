/*
 * Checks the packed triangular factor R of a reduced Hessian against a plain dense copy of R'R.
 * The fixture fills a random factor of order nine, of which eight columns are in use, and
 * multiplies it out in hessian(), so that the tests compare products and do not depend on the
 * signs of the rows of R. One test carries the dense matrix along through rank-one changes, solves
 * and deletions; others follow the lists that move with the superbasics, the quasi-Newton update,
 * whose inputs take_step() must prepare first, and the printed form.
 */
#include "secondorder/reduced_hessian.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "basis/reduced_gradient.hpp"
#include "control/cell_defaults.hpp"
#include "secondorder/quasi_newton_update.hpp"
#include "secondorder/reduced_hessian_tools.hpp"
#include "secondorder/superbasic_removal.hpp"
#include "support/test_record.hpp"

namespace xolner::test {
namespace {

using Dense = std::vector<std::vector<double>>;
using Values = std::vector<double>;

// The view refers to the vector's own storage, so a routine that gets it can overwrite the
// elements, and the vector must not be resized meanwhile.
View<double> view_of(Values& values) {
    return {values.data(), static_cast<int>(values.size())};
}

Values times(const Dense& matrix, const Values& x) {
    Values product;
    for (const Values& row : matrix) product.push_back(std::inner_product(row.begin(), row.end(), x.begin(), 0.0));
    return product;
}

// ASSERT_EQ returns from this helper alone: a length mismatch keeps the loop from reading past the
// shorter vector, but the calling test goes on.
void expect_near(const Values& actual, const Values& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k) EXPECT_NEAR(actual[k], expected[k], 1e-10) << "element " << k;
}

/// Nine free variables, of which the first eight are superbasic, with a random factor of mixed diagonal signs.
class ReducedHessian : public testing::Test, public Test_Record {
protected:
    static constexpr int size = 9;

    ReducedHessian() {
        set_defaults(XMI);
        XMI.LMSMOD = Mode::quasi_newton;
        XMI.LSNOHS = false;
        XMI.LJNSTR = XMI.LKNNFX = size;
        XMI.LKNSUP = size - 1;
        define(XMI.RHES, random_values(packed_size(size)));
        // The random elements lie in [-1, 1], so odd diagonals end up in [1, 3] and even ones in
        // [-3, -1]. No diagonal can vanish, and R stays nonsingular.
        for (int j = 1; j <= size; ++j) XMI.RHES(packed_index(j, j)) += j % 2 ? 2.0 : -2.0;
        define(XMI.RGFR, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        for (Real_Vector* vector : {&XMI.RGRA, &XMI.RGLD, &XMI.DIR, &XMI.ANRM}) {
            define(*vector, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        }
        define(XMI.BASC, std::vector(size, status::nonbasic));
        define(XMI.XMIN, Values(size, 0.0));
        define(XMI.XSOL, Values(size, 0.0));
        define(XMI.XMAX, Values(size, 1.0));
    }

    Values random_values(int count) {
        Values values(count);
        for (double& value : values) value = static_cast<double>(random_() % 2001) / 1000.0 - 1.0;
        return values;
    }

    /// R'R.
    Dense hessian() const {
        const int n = XMI.LKNSUP;
        Dense H(n, Values(n));
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) {
                // Column j of R starts after j(j-1)/2 elements and is zero below its diagonal, so
                // the shorter column ends the sum: H(2,3) is element 2 times element 4 plus
                // element 3 times element 5.
                for (int k = 1; k <= std::min(i, j); ++k) {
                    H[i - 1][j - 1] += XMI.RHES(i * (i - 1) / 2 + k) * XMI.RHES(j * (j - 1) / 2 + k);
                }
            }
        }
        return H;
    }

    void expect_hessian(const Dense& expected) {
        const Dense actual = hessian();
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t row = 0; row < actual.size(); ++row) expect_near(actual[row], expected[row]);
    }

    /// Sets up a step of length `step` along the quasi-Newton direction, on a quadratic with a diagonal Hessian.
    Values take_step(double step, double curvature) {
        const int n = XMI.LKNSUP;
        const Values gradient = random_values(n);
        // DIR starts as minus the gradient and is then solved in place with R'R, so the factor
        // must already be the one that the update is to change.
        for (int k = 1; k <= n; ++k) XMI.DIR(k) = -(XMI.RGLD(k) = gradient[k - 1]);
        Xorsol(XMI, XMI.RHES, XMI.DIR, XMI.ANRM, XMI.RGFR, n);
        Values change;
        XMI.RVSLOP = 0.0;
        for (int k = 1; k <= n; ++k) {
            // The k-th diagonal of the quadratic is curvature * k. With curvature 1, step 0.75 and
            // DIR(2) = 4 the second gradient element changes by 6; with curvature 0 the gradient
            // stays as it was.
            change.push_back(curvature * k * step * XMI.DIR(k));
            XMI.RGRA(k) = XMI.RGLD(k) + change.back();
            XMI.RVSLOP += XMI.DIR(k) * XMI.RGLD(k);
        }
        XMI.RVTHOP = step;
        XMI.RVDIRM = 0.0;
        for (int k = 1; k <= n; ++k) XMI.RVDIRM = std::max(XMI.RVDIRM, std::abs(XMI.DIR(k)));
        XMI.LSNEWR = XMI.LSOLDR = XMI.LSONWL = true;
        return change;
    }

private:
    std::mt19937 random_{1};
};

TEST_F(ReducedHessian, FollowsADenseMatrixThroughUpdatesAndDeletions) {
    Dense H = hessian();
    const auto add_term = [&H](double sign, const Values& v) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            for (std::size_t j = 0; j < v.size(); ++j) H[i][j] += sign * v[i] * v[j];
        }
    };
    // The count falls from eight to zero, while the positions take out first columns, last ones (7
    // of 7, 4 of 4) and inner ones (3 of 6, 2 of 5).
    for (const int position : {1, 7, 3, 2, 4, 1, 1, 1}) {
        const int n = XMI.LKNSUP;
        const Values kept = random_values(n);
        const Values passing = random_values(n);
        Values work;
        // Every call gets a fresh copy in `work`, because `passing` is needed again for the
        // downdate and `kept` for the dense matrix. The three calls together add just the term of
        // `kept`.
        Xoradd(XMI, XMI.RHES, view_of(work = passing), n);
        Xoradd(XMI, XMI.RHES, view_of(work = kept), n);
        ASSERT_EQ(Xorsub(XMI, XMI.RHES, view_of(work = passing), n), Downdate::applied);
        add_term(1.0, kept);
        expect_hessian(H);

        const Values before = elements_of(XMI.RHES);
        work.assign(n, 0.0);
        // Removing this vector would turn the first diagonal of H into zero, and no nonsingular
        // factor exists for that. The refusal must leave the factor exactly as it was, not merely
        // close.
        work[0] = std::sqrt(H[0][0]);
        EXPECT_EQ(Xorsub(XMI, XMI.RHES, view_of(work), n), Downdate::refused);
        EXPECT_EQ(elements_of(XMI.RHES), before);

        Xormul(XMI, XMI.RHES, view_of(work = kept), n);
        expect_near(work, times(H, kept));
        Xorsol(XMI, XMI.RHES, view_of(work), XMI.ANRM, XMI.RGFR, n);
        expect_near(work, kept);

        Values ratios;
        // The expected statistics are the smallest, the largest and the geometric mean of the
        // diagonals over ANRM; ratios 1 and 4 would give 1, 4 and 2.
        for (int j = 1; j <= n; ++j) ratios.push_back(H[j - 1][j - 1] / XMI.ANRM(XMI.RGFR(j)));
        const auto [smallest, largest] = std::minmax_element(ratios.begin(), ratios.end());
        const double product = std::accumulate(ratios.begin(), ratios.end(), 1.0, std::multiplies());
        expect_near({XMI.RVHSSM, XMI.RVHSSC, XMI.RVHSGM}, {*smallest, *largest, std::pow(product, 1.0 / n)});
        EXPECT_EQ(XMI.LKHSMX, largest - ratios.begin() + 1);

        EXPECT_EQ(Xodlcl(XMI, position), n);
        H.erase(H.begin() + position - 1);
        for (Values& row : H) row.erase(row.begin() + position - 1);
        expect_hessian(H);
    }
}

TEST_F(ReducedHessian, TheCriticalSuperbasicLeavesWithItsGradientAndDirection) {
    const auto remove = [this](int critical, int position, int superbasics, const std::vector<int>& list) {
        XMI.LJCLCR = critical;
        EXPECT_EQ(Xodlc1(XMI), position);
        EXPECT_EQ(XMI.LKNSUP, superbasics);
        EXPECT_EQ(elements_of(XMI.RGFR), list);
        EXPECT_EQ(elements_of(XMI.RGRA), Values(list.begin(), list.end()));
        EXPECT_EQ(elements_of(XMI.DIR), Values(list.begin(), list.end()));
    };
    remove(2, 8, 7, {1, 3, 4, 5, 6, 7, 8, 2, 9});  // the factor needs the order kept
    XMI.LMSMOD = Mode::slp;
    XMI.XMAX(3) = XMI.XMIN(3);
    // Variable 3 trades places with 8, the last superbasic, and then, being fixed, with 9, the
    // last variable that is not; it ends beyond LKNNFX.
    remove(3, 9, 6, {1, 8, 4, 5, 6, 7, 9, 2, 3});
    EXPECT_EQ(XMI.LKNNFX, 8);
    EXPECT_EQ(XMI.BASC(3), status::fixed);

    // After a degenerate exchange the latest additions go too; a count from before other removals revives none.
    XMI.LSDEGI = true;
    XMI.LKNBAS = basis_change::single;
    XMI.LKNSDR = 8;
    remove(7, 6, 5, {1, 8, 4, 5, 6, 7, 9, 2, 3});
    XMI.LKNSDR = 3;
    // The cut to three superbasics already takes out variable 5 at position 4, so nothing is
    // reordered. In the next call variable 1 survives the cut to two and has to trade places with
    // 8.
    remove(5, 4, 3, {1, 8, 4, 5, 6, 7, 9, 2, 3});
    XMI.LKNSDR = 2;
    remove(1, 2, 1, {8, 1, 4, 5, 6, 7, 9, 2, 3});

    remove(9, 2, 1, {8, 1, 4, 5, 6, 7, 9, 2, 3});
    EXPECT_EQ(XMI.LKNBAS, basis_change::general);
}

// Where the estimate is far too small, as for a superbasic that was given the curvature of a slack in the units of a
// huge row, the direction is as much too long and the line search takes a step as much shorter; the step itself, and
// the change of the gradient along it, are those of a good estimate, and the update must learn from them.
TEST_F(ReducedHessian, TheUpdateSatisfiesTheSecantEquation) {
    for (const double estimate : {1.0, 1e-18}) {
        SCOPED_TRACE(testing::Message() << "estimate scaled by " << estimate);
        // Scaling R by the square root scales R'R by the estimate itself: a factor of 1e-9 here
        // gives 1e-18 there.
        for (int k = 1; k <= packed_size(XMI.LKNSUP); ++k) XMI.RHES(k) *= std::sqrt(estimate);
        XMI.LJRAGE = 0;
        const double length = 0.75 * estimate;
        for (int age = 1; age <= 3; ++age) {
            const Values change = take_step(length, 1.0);
            Update_Rhes(XMI);
            Values step;
            for (int k = 1; k <= XMI.LKNSUP; ++k) step.push_back(length * XMI.DIR(k));
            expect_near(times(hessian(), step), change);
            EXPECT_EQ(XMI.LJRAGE, age);
            EXPECT_FALSE(XMI.Y.defined());
        }
    }
}

TEST_F(ReducedHessian, RepeatedStepsWithoutCurvatureRescaleTheFactor) {
    const Dense H = hessian();
    XMI.LJRAGE = 2;
    take_step(1.0, 0.0);
    Update_Rhes(XMI);
    expect_hessian(H);

    Update_Rhes(XMI);
    // A first step without curvature leaves the factor alone; the second takes each diagonal of
    // R'R to its square root, as from 16 to 4.
    for (std::size_t j = 0; j < H.size(); ++j) EXPECT_NEAR(hessian()[j][j], std::sqrt(H[j][j]), 1e-12);
    EXPECT_EQ(XMI.LMSMOD, Mode::quasi_newton);

    XMI.LJRAGE = 0;
    Update_Rhes(XMI);
    EXPECT_EQ(XMI.LMSMOD, Mode::steepest_descent);
}

TEST_F(ReducedHessian, PrintsSevenElementsToALine) {
    XMI.RHES.fill(1.0);
    Print_Rhes(XMI);
    // One line comes first, columns 1 to 7 take a line each, and column 8 takes two, the last with
    // its eighth element.
    ASSERT_EQ(log().document.size(), 10u);
    EXPECT_EQ(log().document[2], "    2  1.0000000000E+00  1.0000000000E+00");
    EXPECT_EQ(log().document[9], "       1.0000000000E+00");
}

}  // namespace
}  // namespace xolner::test

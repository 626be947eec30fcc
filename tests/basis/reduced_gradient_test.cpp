// The reduced gradient, and all else that has to follow an exchange, against the definitions.
#include "basis/reduced_gradient.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "basis/basis_fixture.hpp"
#include "basis/basis_solves.hpp"
#include "basis/column_norms.hpp"
#include "basis/pricing.hpp"
#include "basis/tangent.hpp"
#include "record/arithmetic.hpp"
#include "secondorder/quasi_newton_update.hpp"
#include "secondorder/reduced_hessian.hpp"

namespace xolner::test {
namespace {

/// A factorized basis of the first m columns, with the objective variable among them, and its reduced gradient.
class Walk : public Basis_Fixture {
public:
    // The basis is variables 1 to m, so the objective variable m is basic, and the superbasics are
    // the variables that follow from m + 1 on. The superbasics are set only after the
    // factorization has succeeded.
    Walk(const Matrix_Pattern& pattern, int superbasics) : Basis_Fixture(random_model(pattern, 3)) {
        XMI.LJOBJC = m;
        XMI.LSANRM = XMI.LSANIN = true;
        set_basis(variables_from(1, m), pattern.fixed);
        EXPECT_TRUE(factorize());
        set_superbasics(variables_from(m + 1, superbasics));
    }

    // Clearing both the entering and the leaving variable tells Xordgr that there is no exchange
    // to follow, so a test can start from freshly computed prices and norms.
    void refactorize() {
        XMI.LJCOLI = XMI.LJCLCR = 0;
        XMI.LBINVR = Reason::refactorize;
        Xordgr(XMI);
    }

    void move_in_random_direction() {
        // The steps run from -1.125 to 0.875 in quarters and never hit zero: a remainder of 4
        // gives -0.125 and one of 5 gives 0.125. So each superbasic takes part in the tangent.
        for (int k = 1; k <= XMI.LKNSUP; ++k) XMI.DIR(k) = static_cast<double>(random_() % 9) / 4.0 - 1.125;
        Xotang(XMI, /*all_rows=*/true);
    }

    /// Has the basic variable that moves most leave, for the superbasic that the driver finds.
    void replace_a_basic_variable(Reason reason) {
        move_in_random_direction();
        exchange_along_tangent(reason);
    }

    // Expects the tangent in X2 from a preceding Xotang or copy. The ASSERT leaves only this
    // function, so a caller that loops has to look for failures itself.
    void exchange_along_tangent(Reason reason) {
        // The search starts from the last pivot and then scans the steps after LKPPTR, so the
        // variables pivoted up to LKPPTR are not candidates. On a tie the one found first stays.
        XMI.LJCLCR = XMI.CBTO(m);
        for (int step = XMI.LKPPTR + 1; step <= m; ++step) {
            if (std::abs(XMI.X2(XMI.CBTO(step))) > std::abs(XMI.X2(XMI.LJCLCR))) XMI.LJCLCR = XMI.CBTO(step);
        }
        XMI.LBINVR = reason;
        Xordgr(XMI);
        ASSERT_EQ(XMI.LKNBAS, basis_change::single) << log().text();
    }

    // With infeasibilities the cost is the sign in IFSL of a slack's row and zero for structurals;
    // otherwise it is 1 for the objective variable alone. With n = 70 and IFSL(3) = 1, variable 73
    // costs 1.
    double cost(int variable) const {
        if (XMI.LKNINF > 0) return variable > n ? XMI.IFSL(variable - n) : 0.0;
        return variable == XMI.LJOBJC ? 1.0 : 0.0;
    }

    // Recomputes each reduced cost as the cost less the product of the multipliers and the column.
    // It must vanish for the basic variables, which tests the multipliers, and agree with RGRA for
    // the nonbasic ones listed in RGFR.
    void expect_right_gradient() {
        const auto reduced_cost = [this](int j) { return cost(j) - product(XMI.UM, j); };
        for (int row = 1; row <= m; ++row) ASSERT_NEAR(reduced_cost(XMI.RWCL(row)), 0.0, 1e-7);
        for (int k = 1; k <= XMI.LKNNFX; ++k) {
            ASSERT_FALSE(is_basic(XMI.RGFR(k)));
            ASSERT_NEAR(XMI.RGRA(k), reduced_cost(XMI.RGFR(k)), 1e-7);
        }
    }

    // The reference weight is 1 plus the squared length of the column solved with the current
    // factors. A solved column (2, -1) gives 1 + 4 + 1 = 6. The comparison is by ratio, since
    // weights can differ widely in size.
    void expect_right_norms() {
        std::vector<double> column(m);
        // Norms are kept for all nonfixed nonbasic variables only if LSANFL is set; otherwise just
        // the superbasics, which come first in RGFR, have a norm to check.
        for (int k = 1; k <= (XMI.LSANFL ? XMI.LKNNFX : XMI.LKNSUP); ++k) {
            Xosolj(XMI, XMI.RGFR(k), {column.data(), m}, /*x_is_clear=*/false);
            double weight = 1.0;
            for (const double element : column) weight += xolner::square(element);
            ASSERT_NEAR(XMI.ANRM(XMI.RGFR(k)) / weight, 1.0, 1e-5);
        }
    }

    /// The tangents of unit steps of each superbasic, which span the null space of the Jacobian.
    std::vector<std::vector<double>> null_space() {
        std::vector<std::vector<double>> columns;
        for (int k = 1; k <= XMI.LKNSUP; ++k) {
            // The other steps must be zero, or the column would mix several tangents. Each pass
            // overwrites DIR and X2, so X2 is left with the tangent of the last superbasic.
            XMI.DIR.fill(0.0);
            XMI.DIR(k) = 1.0;
            Xotang(XMI, /*all_rows=*/true);
            columns.push_back(elements_of(XMI.X2));
        }
        return columns;
    }

private:
    std::mt19937 random_{7};
};

TEST(ReducedGradient, GradientAndNormsFollowARunOfExchanges) {
    // Solved columns that are dense, of middling density and sparse.
    for (const Matrix_Pattern& pattern : {Matrix_Pattern{12, 24}, {40, 70, 1}, {150, 200, 1}}) {
        for (const bool all_norms : {false, true}) {
            SCOPED_TRACE(testing::Message() << pattern.rows << " rows, all norms " << all_norms);
            Walk walk(pattern, 6);
            auto& XMI = walk.XMI;
            XMI.LSLINR = all_norms;
            // Only the model of 40 rows is priced by its infeasibilities, through the signs in
            // IFSL; the other two are priced by the objective variable.
            XMI.LKNINF = pattern.rows == 40 ? 2 : 0;
            XMI.IFSL(3) = 1;
            XMI.IFSL(7) = -1;
            walk.refactorize();
            EXPECT_EQ(XMI.LSANFL, all_norms);

            const int initialized_at = XMI.LKANIT;
            // The record's own iteration counter drives the loop. HasFailure has to be asked
            // because a failed ASSERT in a helper does not end the test.
            for (XMI.LKITER = 1; XMI.LKITER <= 20 && !HasFailure(); ++XMI.LKITER) {
                walk.expect_right_gradient();
                walk.expect_right_norms();
                // Iterations 7 and 14 also ask for an inversion, so before the seventh the
                // initialization mark LKANIT must stay where it was.
                walk.replace_a_basic_variable(XMI.LKITER % 7 == 0 ? Reason::replace_and_invert
                                                                  : Reason::replace_critical);
                if (XMI.LKITER < 7) {
                    EXPECT_EQ(XMI.LKANIT, initialized_at) << "The norms were recomputed, not updated.";
                }
            }
        }
    }
}

// While the SLP procedure runs, the prices of the structural columns are kept and renewed only where a multiplier has
// changed, or where the Jacobian has been written since.
TEST(ReducedGradient, KeptPricesFollowAChangeOfTheJacobian) {
    Walk walk({12, 24}, 4);
    auto& XMI = walk.XMI;
    XMI.LSINSL = true;
    walk.refactorize();
    walk.expect_right_gradient();

    // An element of a nonbasic column in a row with a multiplier: the basis, and so the multipliers, stay as they
    // were, but the column's price changes.
    int element = 0;
    // A zero multiplier would hide the change, as the element would not enter the price. Slacks
    // are passed over, for only structural columns have kept prices.
    for (int k = 1; k <= XMI.LKNNFX && element == 0; ++k) {
        if (is_slack(XMI, XMI.RGFR(k))) continue;
        for (const int e : column_elements(XMI, XMI.RGFR(k))) {
            if (element == 0 && XMI.UM(XMI.RNUM(e)) != 0.0) element = e;
        }
    }
    ASSERT_NE(element, 0);
    walk.set_element(XMI.RNUM(element), XMI.CNUM(element), 2.0 * XMI.JACE(element) + 1.0);
    walk.refactorize();
    walk.expect_right_gradient();
}

TEST(ReducedGradient, AWrongNormOfTheEnteringColumnHasAllRecomputed) {
    Walk walk({12, 24}, 4);
    auto& XMI = walk.XMI;
    walk.refactorize();
    // The driver chooses the entering superbasic, so all of them get a wrong norm and whichever it
    // takes is wrong.
    for (int k = 1; k <= XMI.LKNSUP; ++k) XMI.ANRM(XMI.RGFR(k)) *= 2.5;
    XMI.LOANRM = XMI.LOREDG = 6;
    walk.replace_a_basic_variable(Reason::replace_critical);
    EXPECT_TRUE(walk.log().contains("Aborting Update of Anrm."));
    walk.expect_right_norms();
    walk.expect_right_gradient();
}

TEST(ReducedGradient, AnExchangeWithAFixedVariableRebuildsTheList) {
    Walk walk({12, 24, 8}, 4);
    auto& XMI = walk.XMI;
    XMI.LSLINR = true;
    walk.refactorize();
    const auto exchange = [&](int entering, int leaving) {
        XMI.LJCOLI = entering;
        XMI.LJCLCR = leaving;
        XMI.LBINVR = Reason::exchange;
        Xordgr(XMI);
        EXPECT_EQ(XMI.LKNBAS, basis_change::general);
        walk.expect_right_gradient();
        walk.expect_right_norms();
    };

    // Variable 5 is fixed while it is still basic, so it joins the fixed variables only on
    // leaving. Of the 36 variables 24 are nonbasic; 23 of them are then nonfixed, and variable 5
    // takes the last place, RGFR(24).
    XMI.XMIN(5) = XMI.XMAX(5) = 0.0;
    exchange(13, 5);
    EXPECT_TRUE(XMI.LSLVFX);
    EXPECT_EQ(XMI.LKNSUP, 0);
    EXPECT_EQ(XMI.LKNNFX, 23);
    EXPECT_EQ(XMI.RGFR(24), 5);

    // Variable 5 returns to the basis in place of variable 2, so all 24 nonbasic variables are
    // nonfixed again.
    exchange(5, 2);
    EXPECT_EQ(XMI.LKNNFX, 24);
    EXPECT_FALSE(walk.log().contains("System Error"));
}

TEST(Tangent, KeepsTheRowsSatisfiedAndHasTheSlopeOfTheObjective) {
    for (const int superbasics : {1, 5}) {
        for (const int objective : {20, 21}) {  // basic, superbasic
            Walk walk({.rows = 20, .columns = 30, .fixed = {.pre = 2, .post = 3}}, superbasics);
            auto& XMI = walk.XMI;
            XMI.LJOBJC = objective;
            XMI.LOTANG = 4;
            XMI.LSTSUP = true;
            walk.move_in_random_direction();

            std::vector<double> change(walk.m);
            // Multiplies the whole Jacobian by the tangent, element by element; a step along the
            // tangent must leave each row unchanged.
            for (int t = 1; t <= XMI.JACE.length(); ++t) change[XMI.RNUM(t) - 1] += XMI.JACE(t) * XMI.X2(XMI.CNUM(t));
            for (const double element : change) EXPECT_NEAR(element, 0.0, 1e-10);
            EXPECT_FALSE(walk.log().contains("Residual large"));

            Xordef(XMI, XMI.RGRE, XMI.LJNCOL);
            // A zero slope would let the next comparison pass without proving anything. As the
            // objective is a single variable, its own change along the tangent is the slope.
            EXPECT_NE(XMI.X2(objective), 0.0);
            EXPECT_NEAR(Xordgc(XMI, /*price=*/false), XMI.X2(objective), 1e-10);
        }
    }
}

TEST(ReducedHessianFactor, IsThatOfTheNewNullSpaceAfterAnExchange) {
    constexpr int superbasics = 4;
    Walk walk({12, 24}, superbasics);
    auto& XMI = walk.XMI;
    walk.refactorize();
    XMI.LMSMOD = Mode::quasi_newton;
    XMI.LSNOHS = false;
    XMI.LSHUPD = true;
    XMI.RGLD.fill(0.0);
    if (!XMI.RHES.defined()) Xordef(XMI, XMI.RHES, 0);
    Xorcha(XMI, XMI.RHES, packed_size(superbasics));
    Xorupd(XMI);

    // The Hessian of all variables is the identity, so the reduced one is Z'Z.
    XMI.RHES.fill(0.0);
    auto Z = walk.null_space();
    // Z'Z is the sum over all variables of the outer product of a row of Z with itself, so the
    // factor is built from zero by one update for each row.
    for (int j = 0; j < XMI.LJNCOL; ++j) {
        double row[] = {Z[0][j], Z[1][j], Z[2][j], Z[3][j]};
        Xoradd(XMI, XMI.RHES, {row, superbasics}, superbasics);
    }

    for (const int position : {1, 3, 4, 2, 1, 4}) {
        // The call of null_space left the last tangent in X2, so the tangent of the entering
        // superbasic has to be put back before the leaving variable is chosen by it.
        std::copy(Z[position - 1].begin(), Z[position - 1].end(), XMI.X2.data());
        XMI.LJCOLI = XMI.RGFR(position);
        walk.exchange_along_tangent(Reason::exchange);
        ASSERT_EQ(XMI.LJNIRG, position);
        // Update_Rhes lowers LJRAGE from 4 to 3, so it is set anew in each pass.
        XMI.LJRAGE = superbasics;
        Update_Rhes(XMI);
        EXPECT_EQ(XMI.LJRAGE, superbasics - 1);

        Z = walk.null_space();
        for (int k = 0; k < superbasics; ++k) {
            // Multiplying a unit vector by the factored Hessian gives its column k, whose element
            // i must be the inner product of tangents i and k of the new basis.
            double column[superbasics] = {};
            column[k] = 1.0;
            Xormul(XMI, XMI.RHES, {column, superbasics}, superbasics);
            for (int i = 0; i < superbasics; ++i) {
                ASSERT_NEAR(column[i], std::inner_product(Z[i].begin(), Z[i].end(), Z[k].begin(), 0.0), 1e-8);
            }
        }
    }
}

}  // namespace
}  // namespace xolner::test

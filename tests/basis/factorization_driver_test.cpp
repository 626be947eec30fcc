/*
 * Drives the factorization through its reasons for being called: replacing a critical variable,
 * proposing an exchange, entering a given column, updating, and rescaling. The caller's wish goes
 * in through LBINVR, LJCOLI and LJCLCR, and the driver answers in the same fields: an exchange
 * that is given up leaves LJCOLI at 0 and turns the reason into refactorize. Small matrices with a
 * nearly trivial basis let the expected choice be worked out by hand, and most tests finish by
 * checking the factors themselves.
 */
#include "basis/factorization_driver.hpp"

#include <cmath>
#include <functional>

#include "basis/basis_fixture.hpp"
#include "basis/exchange_proposal.hpp"
#include "support/message_checks.hpp"

namespace xolner::test {
namespace {

using Record = Xolner_Model_Information;

/// Variables 1 and 2 are basic, with the identity as the basis, and 3 to 5 superbasic with these pivots in the row of
/// the critical variable 1. The slacks are 6 and 7.
class Critical_Row : public Basis_Fixture {
public:
    explicit Critical_Row(const std::array<double, 3>& pivots)
        : Basis_Fixture(linear_model({{1, 0, pivots[0], pivots[1], pivots[2]}, {0, 1, 0.01, 0.01, 0.01}})) {
        set_basis({1, 2});
        EXPECT_TRUE(factorize());
        set_superbasics({3, 4, 5});
        XMI.CLMX.fill(1e-7);
        XMI.X2(1) = 0.0;
        for (int k = 1; k <= 3; ++k) {
            XMI.XMIN(2 + k) = -k;  // the later ones are farther from their bounds
            XMI.DIR(k) = 1.0;
            // With the identity as the basis and every superbasic moving by 1, variable 1 must
            // move by minus the sum of the pivots: 0.5, -0.9 and 0.7 give -0.3. The driver can
            // compare this tangent with the row it computes.
            XMI.X2(1) -= pivots[k - 1];
        }
        XMI.LJCLCR = 1;
        XMI.RVTHOP = 1.0;
    }
};

TEST(FactorizationDriver, ChoosesTheColumnThatReplacesTheCriticalVariable) {
    struct Case {
        const char* name;
        Reason reason;
        std::array<double, 3> pivots;
        std::function<void(Record&)> prepare;
        int entering;  // 0 when the exchange is given up
        std::function<bool(const Record&)> outcome = [](const Record&) { return true; };
    };
    const auto as_it_is = [](Record&) {};
    // The pivots 0.5, 0.9 and 0.7 call for -2.1, so -4 contradicts the row.
    const auto wrong_tangent = [](Record& XMI) { XMI.X2(1) = -4.0; };
    // The slack of row 1 is variable 6, the replacement of last resort; freezing it closes that
    // way.
    const auto frozen_slack = [](Record& XMI) { XMI.FZSL(1) = 1; };
    constexpr Reason update = Reason::replace_critical;

    // Among small pivots the largest size wins: -0.9 brings in variable 4. With 9, 2 and 0.7, the
    // first two are large enough, and variable 4 is preferred to 3 because it is farther from its
    // bound; variable 5 is farther still, but its pivot is too small. In the degenerate case 0.2
    // suffices, and variable 5 enters.
    const Case cases[] = {
        {"largest of small pivots",
         update,
         {0.5, -0.9, 0.7},
         as_it_is,
         4,
         [](const Record& XMI) { return XMI.LJNIRG == 2 && XMI.RVFPIV == 0.9 && XMI.LKNUPD == 1 && XMI.LSX2WG; }},
        {"farthest of large pivots", update, {9.0, 2.0, 0.7}, as_it_is, 4},
        {"a tenth is large when degenerate", update, {9.0, 2.0, 0.2}, [](Record& XMI) { XMI.LSDEGI = true; }, 5},
        {"tightening passes over a column at its bound",
         update,
         {0.5, 0.9, 0.7},
         [](Record& XMI) {
             // Variable 4 has the largest pivot but no distance to its bound, so 0.7 of variable 5
             // is next.
             XMI.LSTGRN = true;
             XMI.XMIN(4) = 0.0;
         },
         5},
        {"disagreement after a step", update, {0.5, 0.9, 0.7}, wrong_tangent, 0},
        {"disagreement without a step",
         update,
         {0.5, 0.9, 0.7},
         [&](Record& XMI) {
             wrong_tangent(XMI);
             // Without a step the disagreement is tolerated and the largest pivot is still taken.
             XMI.RVTHOP = 0.0;
         },
         4},
        {"disagreement when degenerate",
         update,
         {0.5, 0.9, 0.7},
         [&](Record& XMI) {
             wrong_tangent(XMI);
             XMI.LSDEGI = true;
         },
         0,
         [](const Record& XMI) { return XMI.RTPIVM == 8.0; }},
        {"the tangent is not asked",
         Reason::replace_and_invert,
         {0.5, 0.9, 0.7},
         wrong_tangent,
         4,
         [](const Record& XMI) { return XMI.LKNUPD == 0 && !XMI.LSX2WG; }},
        {"a slack when no pivot will do",
         update,
         {1e-12, 0.0, 0.0},
         as_it_is,
         6,
         [](const Record& XMI) { return XMI.LSNEWB; }},
        {"no slack either",
         update,
         {1e-12, 0.0, 0.0},
         frozen_slack,
         0,
         [](const Record& XMI) { return XMI.LSDEGI && XMI.RTPIVM == 2e-12; }},
        {"no slack, so tighten",
         Reason::replace_by_update,
         {1e-12, 0.0, 0.0},
         frozen_slack,
         0,
         [](const Record& XMI) { return XMI.LSDOTI; }},
        {"Newton pivot raised",
         Reason::replace_newton_pivot,
         {1e-12, 0.0, 0.0},
         [](Record& XMI) { XMI.RTPIVB = 2.0; },
         0,
         [](const Record& XMI) { return XMI.RTPIVN == 2.2; }},
        {"a weak pivot that the proposal backs", Reason::replace_or_propose, {0.2, 0.5, 0.3}, as_it_is, 4},
        {"a weak pivot that it does not",
         Reason::replace_or_propose,
         {0.02, 0.05, 0.03},
         as_it_is,
         0,
         [](const Record& XMI) { return XMI.LSI15F && XMI.LSDOTI; }},
        {"critical variable not basic",
         update,
         {2.0, 2.0, 2.0},
         [](Record& XMI) { XMI.LJCLCR = 3; },
         0,
         [](const Record& XMI) { return XMI.LSI15F; }},
        {"no superbasics", update, {2.0, 2.0, 2.0}, [](Record& XMI) { XMI.LKNSUP = 0; }, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Critical_Row basis(test.pivots);
        auto& XMI = basis.XMI;
        test.prepare(XMI);
        ASSERT_TRUE(basis.factorize(test.reason));

        EXPECT_EQ(XMI.LJCOLI, test.entering);
        // Giving up must leave a usable basis too: variable 1 stays basic, and the factors are
        // checked in either case.
        EXPECT_EQ(XMI.LBINVR, test.entering == 0 ? Reason::refactorize : test.reason);
        EXPECT_EQ(basis.is_basic(1), test.entering == 0);
        EXPECT_TRUE(test.outcome(XMI));
        EXPECT_TRUE(basis.factors_are_right());
    }
}

TEST(FactorizationDriver, ProposalIsTakenOnlyWhenItImprovesTheBasis) {
    for (const bool repaired_first : {false, true}) {
        Critical_Row basis({1.5, 8.0, 3.0});
        auto& XMI = basis.XMI;
        XMI.LSNEWB = repaired_first;
        // Both variables are given as 0, so the driver has to find the pair itself: 8 is the
        // largest pivot, and variable 4 replaces 1.
        ASSERT_TRUE(basis.exchange(0, 0, Reason::propose_exchange));
        EXPECT_EQ(XMI.LJCOLI, 4);
        EXPECT_EQ(XMI.LJCLCR, 1);
        EXPECT_EQ(XMI.LKMAXP, XMI.LFMAXP);
        EXPECT_TRUE(basis.factors_are_right());

        // In the new basis the pivots in the first row are 1/8 for variable 1, 1.5/8 for 3 and 3/8
        // for 5. None exceeds 1, so no exchange would improve the basis and the proposal is
        // declined.
        basis.set_superbasics({1, 3, 5});
        ASSERT_TRUE(basis.exchange(0, 0, Reason::propose_exchange));
        EXPECT_EQ(XMI.LBINVR, Reason::refactorize);
        EXPECT_TRUE(XMI.LSI15F);
        EXPECT_TRUE(basis.is_basic(4));
    }
}

TEST(FactorizationDriver, StrongProposalEndsTheScanAndTheNextGoesOnFromThere) {
    Critical_Row basis({5000.0, 2000.0, 3.0});
    auto& XMI = basis.XMI;
    // The first call stops at 5000 without looking further. The second goes on behind it and
    // accepts 2000, although 5000 is larger; the third passes over the 3 of variable 5 and comes
    // round to variable 3 again.
    for (const int expected : {3, 4, 3}) {
        XMI.LJCLCR = 0;
        EXPECT_EQ(Xomxpv(XMI).pivot, expected == 3 ? 5000.0 : 2000.0);
        EXPECT_EQ(XMI.LJCOLI, expected);
    }
}

TEST(FactorizationDriver, GivenColumnDisplacesAStructuralVariable) {
    Basis_Fixture basis(linear_model({{1, 0, 2, 0}, {0, 1, 3, 0}, {0, 0, 9, 1}}));
    basis.set_basis({1, 2, 7});
    ASSERT_TRUE(basis.factorize());

    // Column 4 has its only element in row 3, where the slack 7 is basic, so there is no
    // structural variable to displace and the exchange is given up.
    ASSERT_TRUE(basis.exchange(4, 0, Reason::enter_column));
    EXPECT_EQ(basis.XMI.LBINVR, Reason::refactorize);
    // Column 3 meets variables 1 and 2 with 2 and 3, and the slack with 9. The slack does not
    // count, so variable 2 leaves.
    ASSERT_TRUE(basis.exchange(3, 0, Reason::enter_column));
    EXPECT_EQ(basis.XMI.LJCLCR, 2);
    EXPECT_TRUE(basis.factors_are_right());
}

TEST(FactorizationDriver, UpdatesUntilARefactorizationIsDue) {
    Basis_Fixture basis(random_model({.rows = 20, .columns = 30, .per_column = 6}, 4));
    auto& XMI = basis.XMI;
    ASSERT_TRUE(basis.factorize());
    XMI.LFNUPD = 2;

    int row = 0;
    // Puts the next structural variable in place of the slack with the same number and returns the
    // updates since the last refactorization. The calls below depend on their order, as the count
    // carries over from one to the next.
    const auto updates_after = [&](Reason reason) {
        ++row;
        EXPECT_TRUE(basis.exchange(row, basis.n + row, reason));
        EXPECT_TRUE(basis.factors_are_right());
        return XMI.LKNUPD;
    };
    EXPECT_EQ(updates_after(Reason::exchange), 1);
    EXPECT_EQ(updates_after(Reason::exchange_after_step), 2);
    // LFNUPD allows two updates, so the third exchange refactorizes and the count returns to 0.
    EXPECT_EQ(updates_after(Reason::exchange), 0);
    EXPECT_EQ(updates_after(Reason::exchange_and_invert), 0);
    // LSNOUP rules out updates, except for a reason that insists on one.
    XMI.LSNOUP = true;
    EXPECT_EQ(updates_after(Reason::exchange), 0);
    EXPECT_EQ(updates_after(Reason::exchange_by_update), 1);
    XMI.LKUFIN = XMI.LKLFIN = 1;  // the factors have doubled
    EXPECT_EQ(updates_after(Reason::exchange), 0);
}

// The derivative of sqrt(x) changes with x, so scale factors depend on the point, and for negative
// x it is undefined.
Model curved_model() {
    Model model;
    const Formula x = model.add_variable(-infinity, 4000.0);
    const Formula y = model.add_variable();
    model.add_row(sqrt(x) + y == 1.0);
    model.minimize(y);
    return model;
}

TEST(FactorizationDriver, RescalesWhenDueUnlessTheCallerHoldsScaledValues) {
    for (bool Record::*const busy : {&Record::LSTGRN, &Record::LSINSL, &Record::LSISQP, &Record::LSONDI}) {
        Basis_Fixture basis(curved_model());
        auto& XMI = basis.XMI;
        basis.set_basis({1});
        XMI.LKSCAL = XMI.LFSCAL;
        // LKSCAL is set once, before the loop, so the second pass also shows that a rescaling held
        // back by the flag stays due.
        for (const bool holds_values : {true, false}) {
            XMI.*busy = holds_values;
            XMI.LSINVN = false;
            ASSERT_TRUE(basis.factorize(Reason::refactorize));
            EXPECT_EQ(XMI.CSCL(1) == 1.0, holds_values);
            EXPECT_TRUE(basis.factors_are_right());
        }
    }
}

TEST(FactorizationDriver, UndefinedDerivativesStopTheSolve) {
    Basis_Fixture basis(curved_model());
    auto& XMI = basis.XMI;
    XMI.XSOL(1) = -1.0;
    // Clearing LSINVN makes the factorization evaluate the derivatives again, now at x = -1.
    // factorize still succeeds: the error is reported through LSFERR, not as a failed solve.
    XMI.LSINVN = false;
    ASSERT_TRUE(basis.factorize());
    EXPECT_TRUE(XMI.LSFERR);
    EXPECT_FALSE(XMI.LW.defined());
    EXPECT_TRUE(is_logged(basis.log(), Message::function_error_derivatives));
}

}  // namespace
}  // namespace xolner::test

/*
 * Exchanges basic variables one at a time through Xoupin and checks that the updated factors still
 * solve the new basis. Random walks cover long sequences of sound exchanges and fall back on a
 * fresh factorization when an update gives up. Small hand-made matrices cover the unsound
 * exchanges, which must be refused without a fatal error. The last test goes through the driver,
 * which has to do that fallback itself.
 */
#include "basis/lu_update.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <numeric>
#include <random>

#include "basis/basis_fixture.hpp"
#include "basis/basis_solves.hpp"

namespace xolner::test {
namespace {

using testing::Each;

// Takes and returns the model by value, so that it can be used while the base class is being
// constructed.
Model with_ample_memory(Model model) {
    model.set(XOIDEF_WORKSPACE, 100'000.0);
    return model;
}

/// Makes random exchanges with sound pivots, and checks the factors after each.
class Exchange_Walk : public Basis_Fixture {
public:
    // The basis starts from the slacks, and the first ones give way to structural variables for
    // the fixed parts: with 3 and 4 of them, variables 1 to 7 are followed by the slacks from n +
    // 8. LFNUPD lies above the length of the walks. EXPECT is used because a constructor cannot
    // return from a fatal assertion.
    Exchange_Walk(const Matrix_Pattern& pattern, unsigned seed)
        : Basis_Fixture(with_ample_memory(random_model(pattern, seed))), random_(seed) {
        std::vector<int> variables = variables_from(n + 1, m);
        std::iota(variables.begin(), variables.begin() + pattern.fixed.pre + pattern.fixed.post, 1);
        set_basis(variables, pattern.fixed);
        XMI.LFNUPD = 1000;
        EXPECT_TRUE(factorize());
    }

    /// Calls the update itself, so that it goes on until the factors have no room left.
    void walk(int exchanges) {
        for (int k = 0; k < exchanges; ++k) {
            const int entering = 1 + static_cast<int>(random_() % static_cast<unsigned>(n + m));
            const int leaving = choose_leaving(entering);
            if (leaving == 0) continue;
            // The status changes before the update, so that factorize() finds the new basis if the
            // update fails.
            std::swap(XMI.BASC(entering), XMI.BASC(leaving));
            if (Xoupin(XMI, entering, leaving)) {
                ++updates;
            } else {
                ASSERT_TRUE(factorize());
            }
            ASSERT_TRUE(factors_are_right()) << "after exchange " << k;
        }
    }

    // Counts only exchanges done by update. Without it, a walk that refactorized each time would
    // pass unnoticed.
    int updates = 0;

private:
    // Returns 0 if the variable cannot enter or no pivot is sound. A pivot must exceed 0.2 times
    // the larger of RTMXUC and 1: with RTMXUC at 5 it must exceed 1, and with 0.3 still 0.2.
    // Variables with a status other than basic may not leave.
    int choose_leaving(int entering) {
        if (is_basic(entering) || (entering > n && XMI.FZSL(entering - n) != 0)) return 0;
        Xosolj(XMI, entering, XMI.X1, /*x_is_clear=*/false);
        std::vector<int> candidates;
        for (int row = 1; row <= m; ++row) {
            const bool sound = std::abs(XMI.X1(row)) > 0.2 * std::max(XMI.RTMXUC, 1.0);
            if (sound && XMI.BASC(XMI.RWCL(row)) == status::basic) candidates.push_back(XMI.RWCL(row));
        }
        return candidates.empty() ? 0 : candidates[random_() % candidates.size()];
    }

    std::mt19937 random_;
};

TEST(LuUpdate, FactorsStayRightOnLongWalks) {
    const Matrix_Pattern patterns[] = {
        {.rows = 60, .columns = 150, .per_column = 2},
        {.rows = 30, .columns = 70, .fixed = {.pre = 3, .post = 4}},
        {.rows = 25, .columns = 60, .unit_entries = true},
        {.rows = 10, .columns = 30, .per_column = 15},
        {.rows = 1, .columns = 4},
    };
    for (const Matrix_Pattern& pattern : patterns) {
        SCOPED_TRACE(pattern.rows);
        Exchange_Walk basis(pattern, 7);
        basis.walk(400);
        EXPECT_GT(basis.updates, 150);
    }
}

TEST(LuUpdate, WalksMeetEveryWayOfRestoringTheTriangleAndOfMakingRoom) {
    Exchange_Walk basis({.rows = 12, .columns = 40, .per_column = 4, .unit_entries = true}, 8);
    auto& XMI = basis.XMI;
    XMI.LOUPDT = 3;
    basis.walk(100);
    // With room to spare in L, it is U that runs full.
    for (Any_Vector* file : std::initializer_list<Any_Vector*>{&XMI.LMAT, &XMI.LROW, &XMI.LPIV, &XMI.LSTR}) {
        Xorcha(XMI, *file, 2000);
    }
    Xorupd(XMI);
    basis.walk(300);
    for (const char* event : {"Spike ends on the Diagonal", "A priori swap.", "Swap of rows", "L=structural zero",
                              "After compressing column structure.", "After compressing row structure.",
                              "Failure in Xoupin. Insufficient memory."}) {
        EXPECT_TRUE(basis.log().contains(event)) << event;
    }
}

TEST(LuUpdate, UnsoundExchangeFailsAndLeavesTheWorkVectorsClear) {
    struct Case {
        const char* reason;
        std::vector<std::vector<double>> matrix;  // the last column replaces the one before it, or the first
        int leaving;
    };
    // In the first case column (5, 0) replaces column (1, 1) beside (1, 0), which leaves row 2
    // empty. In the third, 1e7 exceeds the limit RTUMXF of 1e6.
    const Case cases[] = {
        {"Pivot too small.", {{1, 1, 5}, {0, 1, 0}}, 2},  // the spike ends above the diagonal
        {"Diagonal spike singular.", {{1, 1, 5}, {0, 1, 1e-6}}, 2},
        {"Position 1: Umax=", {{1, 1, 1e7}, {0, 1, 1}}, 2},
        {"Position 4: Umax=", {{1, 1e3, 1e-4}, {0, 1, 0}}, 1},
        {"3: Pivot=", {{1, 2, 2}, {0, 3, 3}}, 1},  // a duplicate column
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.reason);
        Basis_Fixture basis(linear_model(test.matrix));
        auto& XMI = basis.XMI;
        basis.set_basis({1, 2});
        ASSERT_TRUE(basis.factorize());
        XMI.LOUPDT = 1;
        XMI.RTUMXF = 1e6;

        EXPECT_FALSE(Xoupin(XMI, 3, test.leaving));
        EXPECT_FALSE(XMI.failed());
        EXPECT_TRUE(basis.log().contains(test.reason)) << basis.log().text();
        EXPECT_THAT(elements_of(XMI.NWKZ), Each(0.0));
        EXPECT_THAT(elements_of(XMI.HLPZ), Each(0));
    }
}

TEST(LuUpdate, DriverInvertsAfterAFailureAndTellsTheCaller) {
    Basis_Fixture basis(random_model({.rows = 8, .columns = 12}, 9));
    auto& XMI = basis.XMI;
    ASSERT_TRUE(basis.factorize());
    XMI.RTPIVI = 1e20;  // no pivot is acceptable to the update

    // The caller asked for an update, and the reason is rewritten to tell it that an inversion
    // took place.
    ASSERT_TRUE(basis.exchange(1, basis.n + 1, Reason::exchange_by_update));
    EXPECT_EQ(XMI.LBINVR, Reason::exchange);
    EXPECT_FALSE(XMI.LSUPDT);
    EXPECT_TRUE(basis.is_basic(1));
    EXPECT_TRUE(basis.factors_are_right());
}

}  // namespace
}  // namespace xolner::test

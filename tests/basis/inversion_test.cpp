/*
 * Inverts bases of known shape and checks the factors by solving with them. A basis is taken from
 * the columns of a small model, the fields of XMI that steer the inversion are set by hand, and
 * Xoinv2 is run without the driver. The tests then compare the basic slacks, flags, counters and
 * log with what the matrix implies. One table of singular matrices serves three ways of treating a
 * deficient basis, and one of its entries also serves the test of growth. The last test needs no
 * basis: it fills a bare record and calls adapt_pivot_tolerance.
 */
#include "basis/inversion.hpp"

#include <gtest/gtest.h>

#include "basis/basis_fixture.hpp"
#include "basis/basis_solves.hpp"
#include "basis/pivot_tolerance.hpp"
#include "core/vector_stack.hpp"

namespace xolner::test {
namespace {

using Matrix = std::vector<std::vector<double>>;

/// The first columns of a model as the basis, inverted without the driver, which would hide LKNSNG.
struct Leading_Basis : Basis_Fixture {
    // The three flags are cleared last, so that one found true after invert() was set by the
    // inversion. A test that wants another basis calls set_basis again, or edits BASC, before it
    // inverts.
    explicit Leading_Basis(const Model& test_model, Fixed_Parts fixed = {}) : Basis_Fixture(test_model) {
        set_basis(variables_from(1, m), fixed);
        Xordef(XMI, XMI.LW, XMI.LJNCOL);
        XMI.LSNEWB = XMI.LSANIN = XMI.LSNOUP = false;
    }

    /// Whether the solve goes on, with no vector left behind.
    testing::AssertionResult invert() {
        // The depth is noted first, so vectors already on the stack are not held against the
        // inversion. Lack of memory does not show in this result: it leaves failed() false and
        // LSSPAC false, and a test that expects it must look there.
        const int vectors = XMI.Stack_Top;
        Xoinv2(XMI);
        if (XMI.failed()) return testing::AssertionFailure() << log().text();
        if (XMI.Stack_Top != vectors) return testing::AssertionFailure() << "Work vectors were left.";
        return testing::AssertionSuccess();
    }

    // The slack of a row is variable n + row. A basis of variables 1 to m holds none as long as
    // the model has at least m columns, so the count is then the number of slacks that the
    // inversion has brought in.
    int basic_slacks() const {
        int count = 0;
        for (int row = 1; row <= m; ++row) count += is_basic(n + row);
        return count;
    }
};

// The deficiency is the number of slacks needed to complete the basis when a pivot of 1e-12 counts
// as zero. The matrices are square, so all their columns are basic at the start.
struct Singular_Case {
    const char* name;
    Matrix matrix;
    int deficiency;
};

// In the second pair, two columns or two rows compete for one pivot: columns 1 and 2 of the third
// matrix both have their only element in row 1, so one of them is left empty. In the last, row 1
// and column 1 go first. Of the remaining rows, (2,4,6,2) is twice (1,2,3,1), and (2,3,5,3) is the
// sum of (1,2,3,1) and (1,1,2,2), which leaves rank 2 of 4 and a deficiency of 2.
const Singular_Case singular_cases[] = {
    {"tiny column singleton", {{1e-12, 1, 1}, {0, 2, 1}, {0, 1, 3}}, 1},
    {"tiny row singleton", {{1e-12, 0, 0}, {1, 2, 1}, {1, 1, 3}}, 1},
    {"two column singletons in one row", {{1, 2, 1}, {0, 0, 1}, {0, 0, 3}}, 1},
    {"two row singletons in one column", {{1, 0, 0, 0}, {2, 0, 0, 0}, {1, 1, 2, 1}, {1, 3, 1, 2}}, 1},
    {"bump of rank 2 under a row of U",
     {{1, 1, 2, 3, 4}, {0, 1, 2, 3, 1}, {0, 2, 4, 6, 2}, {0, 1, 1, 2, 2}, {0, 2, 3, 5, 3}},
     2},
};

TEST(Inversion, FactorsSolveTheBasis) {
    struct Case {
        const char* name;
        Matrix_Pattern pattern;
        bool has_bump;
    };
    const Case cases[] = {
        {"one row", {.rows = 1, .columns = 2}, false},
        {"triangular", {.rows = 40, .columns = 50, .lower_triangular = true}, false},
        {"all pre-triangular", {.rows = 12, .columns = 12, .fixed = {.pre = 12}}, false},
        {"all fixed", {.rows = 12, .columns = 14, .fixed = {.pre = 5, .post = 7}}, false},
        {"sparse", {.rows = 200, .columns = 230, .per_column = 2}, true},
        {"sparse with fixed parts", {.rows = 150, .columns = 170, .fixed = {.pre = 20, .post = 15}}, true},
        {"dense", {.rows = 40, .columns = 45, .per_column = 80}, true},
    };
    for (const auto& [name, pattern, has_bump] : cases) {
        for (const unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << name << ", seed " << seed);
            Leading_Basis basis(random_model(pattern, seed), pattern.fixed);
            basis.XMI.LKDUMM = seed == 1 ? 1 : 0;       // the bump checks the work files that it is given
            for (int round = 1; round <= 2; ++round) {  // the second starts from the order of the first
                ASSERT_TRUE(basis.invert());
                EXPECT_TRUE(basis.factors_are_right());
                // LKFIXR counts the pivots settled before the bump, so it equals m just when
                // nothing is left for the elimination. Without this check a pattern could lose its
                // bump and the case would still pass.
                EXPECT_EQ(basis.XMI.LKFIXR < basis.m, has_bump);
                // Exchanging a good column for a slack would also give factors that solve, so
                // factors_are_right() alone would not notice it.
                EXPECT_EQ(basis.basic_slacks(), 0);
                EXPECT_FALSE(basis.XMI.LSNEWB);
            }
        }
    }
}

// Slack 12 takes row 6. Column 4 then has only its 0.5 in row 4, and once that row is gone, column
// 3 has only its 4 in row 3. No column singleton remains, but row 5 holds nothing except variable
// 5. Rows 1 and 2 with variables 1 and 2 are left as a full 2 by 2 bump.
TEST(Inversion, TakesSlacksThenColumnSingletonsThenRowSingletons) {
    Leading_Basis basis(linear_model({{2, 1, 0, 0, 1, 0},
                                      {1, 3, 0, 0, 0, 0},
                                      {1, 0, 4, 0, 0, 0},
                                      {0, 1, 1, 0.5, 0, 0},
                                      {0, 0, 0, 0, 5, 0},
                                      {1, 1, 1, 1, 1, 1}}));
    auto& XMI = basis.XMI;
    // Replaces the constructor's basis: slack 12 stands in for variable 6, whose only element is
    // in the same row.
    basis.set_basis({1, 2, 3, 4, 5, 12});
    ASSERT_TRUE(basis.invert());
    EXPECT_TRUE(basis.factors_are_right());
    ASSERT_EQ(XMI.LKFIXR, 4);
    EXPECT_EQ((std::vector{XMI.CBTO(1), XMI.CBTO(2), XMI.CBTO(3), XMI.CBTO(4)}), (std::vector{12, 4, 3, 5}));
    EXPECT_EQ(XMI.LKBMPE, 4);
    // The singletons give the pivots 1, 0.5, 4 and 5. Whichever element of the bump is taken
    // first, neither of its two pivots is below 1 in size, so 0.5 is the smallest in any order.
    EXPECT_EQ(XMI.RTPIVI, 0.5);
}

TEST(Inversion, SingularColumnsAreExchangedForSlacks) {
    for (const auto& [name, matrix, deficiency] : singular_cases) {
        SCOPED_TRACE(name);
        Leading_Basis basis(linear_model(matrix));
        auto& XMI = basis.XMI;
        // Set beforehand so that the test can see the exchange clear it.
        XMI.LSDEGI = true;
        ASSERT_TRUE(basis.invert());
        EXPECT_TRUE(basis.factors_are_right());
        EXPECT_EQ(basis.basic_slacks(), deficiency);
        EXPECT_TRUE(XMI.LSNEWB && XMI.LSANIN);
        EXPECT_FALSE(XMI.LSDEGI);
    }
}

// With LSONDI set, the inversion only counts the singularities and leaves the basis alone, so
// LKNSNG and the flags are the sole sign of trouble: invert() itself still succeeds.
TEST(Inversion, LineSearchKeepsASingularBasisAndIsWarned) {
    for (const auto& [name, matrix, deficiency] : singular_cases) {
        SCOPED_TRACE(name);
        Leading_Basis basis(linear_model(matrix));
        auto& XMI = basis.XMI;
        XMI.LSONDI = true;
        ASSERT_TRUE(basis.invert());
        EXPECT_GT(XMI.LKNSNG, 0);
        EXPECT_TRUE(XMI.LSNEWB && XMI.LSNOUP);
        EXPECT_EQ(basis.basic_slacks(), 0);
        EXPECT_FALSE(factors_are_whole(XMI)) << "no solve may use what the attempt has left";

        // What the attempt has left must not harm the next.
        XMI.LSONDI = false;
        // The same record is inverted again, so pointers or counts left by the abandoned attempt
        // would show up here as wrong factors or a wrong number of slacks.
        ASSERT_TRUE(basis.invert());
        EXPECT_TRUE(basis.factors_are_right());
        EXPECT_EQ(basis.basic_slacks(), deficiency);
    }
}

// In a square system the columns may not be exchanged for slacks. The singularity is reported
// through LJSTAT and the error reports instead, while failed() stays false.
TEST(Inversion, SingularSquareSystemIsReported) {
    for (const auto& [name, matrix, deficiency] : singular_cases) {
        SCOPED_TRACE(name);
        Leading_Basis basis(linear_model(matrix));
        basis.XMI.LSSQRS = true;
        ASSERT_TRUE(basis.invert());
        EXPECT_TRUE(basis.XMI.LSNODU);
        EXPECT_EQ(basis.XMI.LJSTAT, State::structural_error);
        EXPECT_FALSE(basis.result().error_reports.empty());
        EXPECT_EQ(basis.basic_slacks(), 0);
    }
}

TEST(Inversion, BasisOfTheWrongSizeIsFatal) {
    for (const bool too_many : {false, true}) {
        Leading_Basis basis(random_model({.rows = 4, .columns = 6}, 1));
        // The basis needs 4 variables and starts with 1 to 4. Making variable 5 basic gives 5 of
        // them, and making variable 4 nonbasic leaves 3.
        basis.XMI.BASC(too_many ? 5 : 4) = too_many ? status::basic : status::nonbasic;
        // Called directly, because invert() would turn the expected failure into a failed
        // assertion.
        Xoinv2(basis.XMI);
        EXPECT_TRUE(basis.XMI.failed());
        EXPECT_TRUE(basis.log().contains("Basis is not Square"));
    }
}

// The cases put the limit for the share between 0.9 and 0.95: at 0.95 the tiny element stays,
// unless one stored element in ten is zero. LSFCSQ forces dropping even when LSFCZE is set too,
// and LSFCZE alone prevents it even at a share of 0.5.
TEST(Inversion, TinyElementsAreKeptWhenReinversionsAreLikely) {
    struct Case {
        double same_basis_share;
        int zeros;  // of 10 elements
        bool forced_on, forced_off, dropped;
    };
    const Case cases[] = {
        {0.9, 0, false, false, true}, {0.95, 0, false, false, false}, {0.95, 1, false, false, true},
        {0.95, 0, true, true, true},  {0.5, 1, false, true, false},
    };
    for (const auto& [share, zeros, forced_on, forced_off, dropped] : cases) {
        SCOPED_TRACE(testing::Message() << share << ' ' << zeros << ' ' << forced_on << forced_off);
        Leading_Basis basis(linear_model({{1, 1, 1, 1}, {0, 1, 1, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}}));
        auto& XMI = basis.XMI;
        // The element lies above the diagonal of a triangular basis, so the basis stays regular
        // whether it is kept or dropped. The count of 10 elements falls to 9 when it goes.
        basis.set_element(1, 4, zeros > 0 ? 0.0 : 1e-30);
        XMI.RVSAMB = share;
        XMI.LSFCSQ = forced_on;
        XMI.LSFCZE = forced_off;
        XMI.LSNOZR = false;
        ASSERT_TRUE(basis.invert());
        EXPECT_EQ(XMI.LKUFIL, dropped ? 9 : 10);
    }
}

TEST(Inversion, ATinyPivotTakenWithoutATestKeepsItsValue) {
    // The fixed post-triangular pivots and those of the basic slacks are taken as they stand, and the solves divide by
    // them: neither dropping a tiny one nor storing it as a zero may leave a zero pivot, or an empty column.
    const struct {
        int row, variable;
        bool slack;
    } cases[] = {{3, 3, false}, {5, 0, true}};
    for (const auto& [row, variable, slack] : cases) {
        for (const bool dropped : {true, false}) {
            SCOPED_TRACE(testing::Message() << row << ' ' << dropped);
            // Variables 1 and 2 are pre-triangular and 3 and 4 post-triangular, so row 3 tests a
            // fixed pivot. Row 5 lies outside the fixed parts, where a slack can replace variable
            // 5.
            Leading_Basis basis(random_model({.rows = 6, .columns = 8, .fixed = {.pre = 2, .post = 2}}, 1), {2, 2});
            auto& XMI = basis.XMI;
            if (slack) {
                XMI.BASC(basis.n + row) = status::basic;
                XMI.BASC(row) = status::nonbasic;
                // A slack's column has its one element at STCL, and this is written in place
                // through write().
                XMI.JACE.write()(XMI.STCL(basis.n + row)) = 1e-30;
            } else {
                basis.set_element(row, variable, 1e-30);
            }
            XMI.RVSAMB = 0.5;       // tiny elements are dropped,
            XMI.LSFCZE = !dropped;  // or stored as zeros
            XMI.LSNOZR = false;
            ASSERT_TRUE(basis.invert());
            // The pivot must stand first in its row, with its exact value and its own column
            // index. A zero or a different element in that place would become the divisor.
            EXPECT_EQ(XMI.AMAT(XMI.RSTR(row)), 1e-30);
            EXPECT_EQ(XMI.IC(XMI.RSTR(row)), XMI.ROTN(row));
        }
    }
}

TEST(Inversion, GrowthRepeatsItWithALargerTolerance) {
    for (const bool tolerance_held : {false, true}) {
        for (const bool singular : {false, true}) {
            SCOPED_TRACE(testing::Message() << "held " << tolerance_held << ", singular " << singular);
            // Index 4 is the bump of rank 2. A new entry placed before it in the table would
            // silently change what is tested here.
            Leading_Basis basis(singular ? linear_model(singular_cases[4].matrix)
                                         : random_model({.rows = 30, .columns = 30}, 4));
            auto& XMI = basis.XMI;
            XMI.RVJACM = 1e-16;  // any growth is too much
            XMI.LSUPSC = tolerance_held;
            XMI.LOINVL = 1;
            ASSERT_TRUE(basis.invert());
            EXPECT_TRUE(basis.log().contains("Interrupting Xoinv3"));
            // The tolerance ends at its ceiling whether or not LSUPSC is set, and the repeated
            // inversion must still repair the singular basis.
            EXPECT_EQ(XMI.RTPIIR, 0.9);
            EXPECT_TRUE(basis.factors_are_right());
        }
    }
}

TEST(Inversion, AnyWorkArrayGivesFactorsOrLackOfMemory) {
    const Matrix_Pattern patterns[] = {
        {.rows = 120, .columns = 120, .per_column = 5},  // much fill
        {.rows = 60, .columns = 60, .per_column = 6, .fixed = {.pre = 6, .post = 6}},
        {.rows = 24, .columns = 24, .per_column = 40},                           // dense from the start
        {.rows = 50, .columns = 50, .per_column = 8, .lower_triangular = true},  // no bump
    };
    for (const Matrix_Pattern& pattern : patterns) {
        const Model model = random_model(pattern, 7);
        int successes = 0;
        int shortages = 0;
        // The steps grow with the size: 0, 16, 33, 51, 71 and so on, fine where space is short and
        // coarse where it is ample. The loop ends after ten successes, and the bound below stops
        // it if they never come.
        for (int words = 0; successes < 10; words += 16 + words / 12) {
            SCOPED_TRACE(testing::Message() << pattern.rows << " rows, " << words << " free words");
            ASSERT_LT(words, 200'000);
            Leading_Basis basis(model, pattern.fixed);
            basis.leave_free_words(words);
            ASSERT_TRUE(basis.invert());
            // Running short is an accepted outcome, so the factors are checked only when LSSPAC
            // says that there was room.
            ++(basis.XMI.LSSPAC ? successes : shortages);
            ASSERT_TRUE(!basis.XMI.LSSPAC || basis.factors_are_right());
        }
        // Proves that the sweep began below the need of this pattern and so crossed the limit.
        EXPECT_GT(shortages, 0);
    }
}

TEST(Inversion, GrowsVectorsThatTheEstimatesThinkLongEnough) {
    Model model = random_model({.rows = 250, .columns = 250, .per_column = 5}, 7);
    model.set(XOIDEF_WORKFACTOR, 10.0);
    Leading_Basis basis(model);
    auto& XMI = basis.XMI;
    XMI.RVSPAC = 1.0;  // no estimate for a sparse remainder exceeds the present length
    XMI.LOINVL = 2;
    ASSERT_TRUE(basis.invert());
    ASSERT_TRUE(XMI.LSSPAC);
    EXPECT_TRUE(basis.log().contains("Enter XOINV3 in restart mode"));
    EXPECT_TRUE(basis.factors_are_right());
}

TEST(PivotTolerance, RisesAtOnceAndFallsSlowly) {
    struct Case {
        const char* name;
        double growth, smallest_pivot, tolerance;
        int countdown;
        Reason reason;
        double new_tolerance;
        int new_countdown;
        bool updates_barred, repeat;
    };
    const Case cases[] = {
        {"large growth", 1e9, 1.0, 0.1, 3, Reason::invert, 0.2, 25, true, false},
        {"huge growth", 1e17, 1.0, 0.5, 3, Reason::invert, 0.9, 25, false, true},
        {"huge growth at the ceiling", 1e17, 1.0, 0.9, 3, Reason::invert, 0.9, 25, false, false},
        {"small pivot", 1.0, 1e-8, 0.1, 3, Reason::invert, 0.2, 25, true, false},
        {"tiny pivot", 1.0, 5e-10, 0.1, 3, Reason::invert, 0.2, 25, false, true},
        {"good, not due", 1.0, 1.0, 0.4, 3, Reason::invert, 0.4, 2, false, false},
        {"good, due", 1.0, 1.0, 0.4, 1, Reason::invert, 0.2, 25, false, false},
        {"good, near the floor", 1.0, 1.0, 0.06, 0, Reason::invert, 0.05, 25, false, false},
        {"moderate", 1e8, 1.0, 0.4, 1, Reason::invert, 0.4, 1, false, false},
        {"moderate after a proposal", 1e8, 1.0, 0.4, 1, Reason::propose_exchange, 0.2, 25, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Test_Record record;
        auto& XMI = record.XMI;
        XMI.RVJACM = 10.0;
        XMI.RTPIVR = 0.05;
        XMI.RTPIVA = 1e-10;
        XMI.Root_Epsilon = 0x1p-26;
        XMI.LFNUPD = 100;
        XMI.RTUMAX = c.growth;
        XMI.RTPIVI = c.smallest_pivot;
        XMI.RTPIIR = c.tolerance;
        XMI.LKPVCT = c.countdown;
        XMI.LBINVR = c.reason;
        EXPECT_EQ(adapt_pivot_tolerance(XMI), c.repeat);
        EXPECT_EQ(XMI.RTPIIR, c.new_tolerance);
        EXPECT_EQ(XMI.LKPVCT, c.new_countdown);
        // Updates are barred by setting their count to its limit. The table never asks for this
        // together with a repeat.
        EXPECT_EQ(XMI.LKNUPD == XMI.LFNUPD, c.updates_barred);
    }
}

}  // namespace
}  // namespace xolner::test

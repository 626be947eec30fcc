/*
 * Runs the SLP procedure on small models and checks the direction it leaves behind rather than a
 * new point. Xoslp moves the point and the bounds while it works and must put them back;
 * checked_slp() compares the state before and after each such call. The difference between start
 * and end shows up in X2 and in the slope, which expect_true_descent() holds against the objective
 * after a full step. A test sets its limits after enter_slp() and before the call. The remaining
 * tests cover failures, phase one, small pivots and the update of the tangent.
 */
#include "secondorder/slp_procedure.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "basis/tangent.hpp"
#include "secondorder/slp_pivoting.hpp"
#include "secondorder/subspace.hpp"

namespace xolner::test {
namespace {

/// Calls Xoslp, and checks that it leaves the point, the bounds and the relaxed rows as they were.
void checked_slp(Subspace& subspace) {
    auto& XMI = subspace.XMI;
    const auto state = [&] {
        return std::tuple(elements_of(XMI.XMIN), elements_of(XMI.XMAX), elements_of(XMI.IFSL), XMI.LKNINF,
                          XMI.Stack_Top);
    };
    const auto before = state();
    const std::vector<double> start = elements_of(XMI.XSOL);
    Xoslp(XMI);
    EXPECT_EQ(state(), before);
    // The point is moved and then moved back, which can cost a rounding error; the bounds and the
    // relaxed rows in state() must return exactly.
    EXPECT_THAT(elements_of(XMI.XSOL), testing::Pointwise(testing::DoubleNear(1e-12), start));
    EXPECT_FALSE(XMI.LSINSL);
    EXPECT_FALSE(XMI.failed());
}

// Fits linear objectives only: there the change over a full step equals the slope, while a curved
// objective would add a second-order term. It also needs a pass that has moved, since RVSLPM is
// zero otherwise.
void expect_true_descent(Subspace& subspace) {
    EXPECT_EQ(subspace.XMI.RVSLPM, 1.0);
    EXPECT_TRUE(subspace.is_feasible_direction());
    EXPECT_TRUE(subspace.is_free_list_intact());
    EXPECT_LT(subspace.XMI.RVSLOP, 0.0);
    EXPECT_NEAR(subspace.XMI.RVSLOP, subspace.objective(1.0) - subspace.objective(), 1e-8);
    EXPECT_NEAR(subspace.XMI.RVTHE3, 1.0, 1e-8);
}

TEST(Slp, OneCallSolvesALinearProgram) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        const Model model =
            Random_Program{.variables = 12, .quadratic = false, .room = seed % 2 ? 0.5 : 0.0}.draw(seed);
        Subspace subspace(model);
        subspace.enter_slp();
        subspace.XMI.LOSLP = 2;
        checked_slp(subspace);
        expect_true_descent(subspace);
        EXPECT_TRUE(subspace.XMI.LSSLPO);
        const Result optimum = solve(model);
        // The full step must reach the optimum that a separate solve of the same model finds, not
        // merely some descent.
        EXPECT_NEAR(subspace.objective(1.0), model.rows[model.objective_row].function(optimum.variables.value), 1e-7);
    }
}

TEST(Slp, ARefactorizationAsksForNoDerivativesAtATrialPoint) {
    Subspace subspace(Random_Program{.variables = 12}.draw(1));
    auto& XMI = subspace.XMI;
    subspace.enter_slp();
    // The update count at its limit and the missing inverse force a refactorization inside Xoslp;
    // the lower count afterwards proves that it took place.
    XMI.LSINVN = false;  // as at the start of phase 2
    XMI.LKNUPD = XMI.LFNUPD;
    // From here on any evaluation reports an error, so a request for derivatives during the pass
    // would show in LSFERR. The hook comes after enter_slp, whose own evaluations must succeed.
    subspace.model.after_fdeval = [](Evaluation_Call& call) { ++call.error_count; };
    checked_slp(subspace);
    EXPECT_LT(XMI.LKNUPD, XMI.LFNUPD);
    EXPECT_FALSE(XMI.LSFERR || XMI.LSINVN);
}

TEST(Slp, ADegenerateStartLeadsToTheSameOptimumWithAndWithoutPerturbation) {
    for (unsigned seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        const auto optimum = [&](int plain_degenerate_steps) {
            Subspace subspace(Random_Program{.variables = 14, .inequalities = 6, .quadratic = false}.draw(seed));
            put_basics_on_bounds(subspace.XMI);
            subspace.enter_slp();
            subspace.XMI.LFDEGI = plain_degenerate_steps;
            checked_slp(subspace);
            expect_true_descent(subspace);
            return subspace.objective(1.0);
        };
        // The limits 0 and 100 send the same degenerate start along different routes, and the
        // objective must not depend on which was taken.
        EXPECT_NEAR(optimum(0), optimum(100), 1e-7);
    }
}

TEST(Slp, TheBudgetAndTheChangeLimitEndAPassEarly) {
    const Model model = Random_Program{.variables = 20, .quadratic = false}.draw(1);
    const auto moves = [&](int budget, double change_limit) {
        Subspace subspace(model);
        subspace.enter_slp();
        subspace.XMI.LFSLPI = budget;
        subspace.XMI.RVLMDO = change_limit;
        checked_slp(subspace);
        expect_true_descent(subspace);
        return subspace.XMI.LKSLPI;
    };
    // The first call shows that the model needs more than ten moves, so it is the budget that ends
    // the second pass at 4. With the tiny change limit the third ends after its first move.
    EXPECT_GT(moves(1000, 1e10), 10);
    EXPECT_EQ(moves(4, 1e10), 4);
    EXPECT_EQ(moves(1000, 1e-10), 1);
}

TEST(Slp, AnUnblockedDirectionAimsAtTheExpectedDecrease) {
    Model model;
    const auto x = model.add_variables(2);
    model.add_row(x[0] - 2.0 * x[1] == 0.0);
    model.minimize(x[0] + x[1]);
    model.options = {{"LSPOST", false}};  // SLP does not move the post-triangular variables
    Subspace subspace(model);
    subspace.enter_slp();
    subspace.XMI.RVDOBM = 0.01;
    checked_slp(subspace);
    // Along the row x[0] changes twice as much as x[1], so a change t of x[1] changes the
    // objective by 3t. With RVDOBM at 0.01 the direction must have t = -0.01 / 3.
    EXPECT_NEAR(subspace.objective(1.0) - subspace.objective(), -0.01, 1e-12);
}

TEST(Slp, WithoutAMoveSteepestDescentTakesOver) {
    // A point optimal on its subspace, a time limit that has passed, and a direction whose slope has overflowed.
    const std::vector<std::pair<const char*, std::function<void(Xolner_Model_Information&)>>> cases = {
        {"optimal", [](Xolner_Model_Information& XMI) { XMI.RTREDG = 1e10; }},
        {"time limit", [](Xolner_Model_Information& XMI) { XMI.RVTIME = -1.0; }},
        {"infinite slope", [](Xolner_Model_Information& XMI) { XMI.RVSLOP = -infinity; }},
    };
    for (const auto& [name, set_up] : cases) {
        SCOPED_TRACE(name);
        Subspace subspace(Random_Program{.quadratic = false}.draw(1));
        subspace.enter_slp();
        // The values go in after enter_slp, so that the preparations cannot replace them.
        set_up(subspace.XMI);
        checked_slp(subspace);
        EXPECT_EQ(subspace.XMI.LKSLPI, 0);
        EXPECT_EQ(subspace.XMI.RVSLPM, 0.0);
        EXPECT_EQ(subspace.XMI.LMSMOD, Mode::steepest_descent);
    }
}

TEST(Slp, InPhaseOneTheMoveReducesTheInfeasibilityAsPredicted) {
    int passes_that_freed_a_row = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        Subspace subspace(
            Random_Program{.variables = 12, .inequalities = 6, .quadratic = false, .room = -3.0}.draw(seed));
        auto& XMI = subspace.XMI;
        // Some seeds draw a feasible start even with negative room, and those say nothing about
        // phase one.
        if (XMI.LJPHAS != Phase::infeasible) continue;
        subspace.enter_slp();
        XMI.LOSLP = 1;
        checked_slp(subspace);
        if (XMI.RVSLPM == 0.0) continue;

        EXPECT_TRUE(subspace.is_feasible_direction());
        double change = 0.0;
        for (int row = 1; row <= XMI.LJNROW; ++row) {
            const int slack = XMI.LJNSTR + row;
            // The violation is measured against OMIN and OMAX, as XMIN and XMAX may be relaxed.
            // With OMIN = 2, a slack going from 1.5 to 1.8 has its violation fall from 0.5 to 0.2,
            // a change of -0.3.
            const auto violation = [&](double s) { return std::max({XMI.OMIN(row) - s, s - XMI.OMAX(row), 0.0}); };
            if (XMI.IFSL(row) != 0) change += violation(XMI.XSOL(slack) + XMI.X2(slack)) - violation(XMI.XSOL(slack));
        }
        EXPECT_LT(change, 0.0);
        // Equality with the slope holds as long as no violated slack passes beyond its bound
        // within the full step, for the violations are linear up to there.
        EXPECT_NEAR(XMI.RVSLOP, change, 1e-7);
        passes_that_freed_a_row += subspace.log().contains("Xoups1: Slack");
    }
    // Without this count the test could pass although no seed ever reached the freeing of a row.
    EXPECT_GT(passes_that_freed_a_row, 0);
}

TEST(Slp, ASlackFreedByTheRestoredBoundsLeavesNoStaleReducedGradient) {
    // At the end of a phase-one pass an equation's slack that was fixed on its bound gets its relaxed bounds back, and
    // becomes free before any price is known for it: the reduced gradient may then no longer be taken as current.
    int freed = 0;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        Subspace subspace(Random_Program{.variables = 10, .equations = 3}.draw(seed));
        auto& XMI = subspace.XMI;
        for (int slack = XMI.LJNSTR + 1; slack <= XMI.LJNCOL; ++slack) {
            if (XMI.BASC(slack) != status::fixed) continue;
            // Just the bound moves; BASC still says fixed, and restore_slack_statuses has to
            // notice the difference.
            XMI.XMIN(slack) -= 1.0;  // as relaxed
            ++freed;
            break;
        }
        XMI.LSREDG = true;
        restore_slack_statuses(XMI);
        ASSERT_FALSE(XMI.failed());
        // Either outcome is accepted: the reduced gradient is declared out of date, or it is kept
        // and the free list must then be intact.
        if (XMI.LSREDG) {
            EXPECT_TRUE(subspace.is_free_list_intact());
        }
    }
    EXPECT_GT(freed, 5);
}

TEST(Slp, AnyShortageOfMemoryLeavesTheTruePointAndBounds) {
    const Model model = Random_Program{.variables = 12, .inequalities = 6, .quadratic = false, .room = -3.0}.draw(1);
    int shortages = 0;
    for (int words = 0; words < 100; words += 4) {
        SCOPED_TRACE(words);
        Subspace subspace(model);
        ASSERT_EQ(subspace.XMI.LJPHAS, Phase::infeasible);
        subspace.enter_slp();
        // Memory is cut after enter_slp, so it is an allocation of the pass itself that fails.
        // Growing by four words moves the failure from one allocation to a later one.
        subspace.leave_words(words);
        checked_slp(subspace);
        shortages += !subspace.XMI.LSSPAC;
    }
    EXPECT_GT(shortages, 10);
}

TEST(Slp, BothScansReplaceABasicVariableWithASmallPivot) {
    for (const bool at_start : {true, false}) {
        Model model;
        const Formula weak = model.add_variable(-1000.0, 1.0, 1000.0);
        const Formula strong = model.add_variable(0.0, 1.0, 2.0);
        const Formula other = model.add_variable(0.0, 1.0, 2.0);
        // The start satisfies the row: 0.01 + 1 + 0.5 = 1.51. The basic variable has the pivot
        // 0.01, against 1 and 0.5 for the two superbasics that could replace it.
        model.add_row(0.01 * weak + strong + 0.5 * other == 1.51);
        model.minimize(strong - other);
        model.variables[0].status = XOI_BASIS_BASIC;
        model.variables[1].status = model.variables[2].status = XOI_BASIS_SUPERBASIC;
        model.set(XOIDEF_INISTAT, 2);
        // Scaling could lift the coefficient 0.01 to the size of the others, and then there would
        // be no small pivot to find.
        model.options = {{"LSSCAL", false}, {"LSPOST", false}};

        Subspace subspace(model);
        auto& XMI = subspace.XMI;
        ASSERT_GT(XMI.BASC(1), status::nonbasic);
        subspace.enter_slp();
        XMI.LSSLPN = at_start;
        XMI.LKSLPL = 0;
        XMI.LFSLPI = 1;
        XMI.LOSLP = 2;
        checked_slp(subspace);
        expect_true_descent(subspace);
        EXPECT_TRUE(subspace.log().contains("Small U-pivot="));
        EXPECT_GE(XMI.LKSLPL, 99);
        if (!at_start) {
            EXPECT_EQ(XMI.BASC(1), status::nonbasic);
        }
    }
}

TEST(Slp, TakingOutAComponentEqualsANewTangent) {
    // Separate blocks keep the tangent sparse: the row lists are merged at first, and later give way to all rows.
    Model model;
    Formula objective;
    for (int block = 0; block < 12; ++block) {
        const auto x = model.add_variables(2, 0.0, 1.0, 5.0);
        // At the start both variables are 1, which satisfies every block: for block 3 the row
        // reads 1 + 4 = 5.
        model.add_row(x[0] + (block + 1.0) * x[1] == block + 2.0);
        objective += x[0];
    }
    model.minimize(objective);
    Subspace subspace(model);
    auto& XMI = subspace.XMI;
    Xordef(XMI, XMI.HLP2, XMI.LJNROW);

    // Three moving superbasics touch few rows, while a direction with all of them touches many, so
    // both ways of keeping the row list are met.
    for (const int moving : {3, XMI.LKNSUP}) {
        for (int k = 1; k <= XMI.LKNSUP; ++k) XMI.DIR(k) = k <= moving ? k : 0.0;
        Xotang(XMI, /*all_rows=*/false);
        XMI.LJCLCR = XMI.RGFR(2);
        Xoslpr(XMI, 2);
        // The vector and the list are copied now, because the Xotang below computes the tangent
        // anew as the reference.
        const std::vector<double> updated = elements_of(XMI.X2);
        const std::set<int> listed(XMI.HLP1.data(), XMI.HLP1.data() + XMI.LKNSOL);
        // A row listed twice would make the set smaller than LKNSOL.
        EXPECT_EQ(static_cast<int>(listed.size()), XMI.LKNSOL);
        EXPECT_THAT(elements_of(XMI.HLPZ), testing::Each(0));

        Xotang(XMI, /*all_rows=*/false);
        for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
            const int row = XMI.RNTO(position);
            const double expected = XMI.X2(XMI.RWCL(row));
            EXPECT_NEAR(updated[XMI.RWCL(row) - 1], expected, 1e-12);
            // A listed row may hold a zero, but a nonzero outside the list would be missed by code
            // that goes through the listed rows.
            EXPECT_TRUE(expected == 0.0 || listed.contains(row)) << "row " << row;
        }
    }
}

}  // namespace
}  // namespace xolner::test

// The triangular parts and the initial basis.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "feasibility/phase_zero.hpp"
#include "feasibility/post_triangular_adjustment.hpp"
#include "support/solution_checks.hpp"

namespace xolner::test {
namespace {

using testing::ElementsAre;

// The callback keeps a reference to the caller's vector, which must therefore outlive every solve
// of the model. Each call is stored as a copy.
void record_order(Model& model, std::vector<Order_Call>& calls) {
    model.on_order = [&calls](const Order_Call& call) { calls.push_back(call); };
}

TEST(Presolve, FindsAShuffledBlockStructure) {
    constexpr int pre = 8;
    constexpr int core = 4;
    constexpr int post = 5;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        Random random(seed);
        Model model;
        std::vector<Formula> x = model.add_variables(pre + core + post, -infinity, 0.5);
        // Shuffling the variables here and the rows below hides the block order, so the presolve
        // has to find it from the sparsity alone.
        random.shuffle(x);
        for (int k = 0; k < pre + core + post; ++k) {
            const bool in_core = k >= pre && k < pre + core;
            Formula function = 3.0 * x[k];
            // Row 0 has only its own variable and starts the chain of the first block. Each later
            // row up to the end of the core adds one earlier variable, while a row of the last
            // block adds just its predecessor. The last variable is thus in one row only, and the
            // block can be peeled off from its end.
            if (k > 0) function += sin(x[k < pre + core ? random.below(k) : k - 1]);
            // The cube makes every second pivot of the first block nonlinear. Its slope, 3 + 3x^2,
            // is at least 3, so the row still has exactly one root.
            if (k < pre && k % 2 == 1) function += pow(x[k], 3.0);
            // Closes a cycle through the core: rows 8, 9, 10 and 11 add x[9], x[10], x[11] and
            // x[8]. No core row comes down to one unknown, and each core variable is in at least
            // two core rows, so neither triangular part can take one.
            if (in_core) function += sin(x[pre + (k + 1) % core]);
            model.add_row(function == random.coefficient());
        }
        random.shuffle(model.rows);
        std::vector<Order_Call> order;
        record_order(model, order);

        Phase_Zero phase(model);
        phase.run();
        EXPECT_EQ(phase.XMI.LKNPRE, pre);
        EXPECT_EQ(phase.XMI.LKPOST, post);
        EXPECT_EQ(phase.XMI.LKNINF, 0);

        // A value that has not been reported yet would make the row NaN.
        ASSERT_EQ(std::ssize(order), pre);
        std::vector<double> known(x.size(), std::nan(""));
        for (const Order_Call& call : order) {
            // The reported value is entered before the row is evaluated, since the row contains
            // its own pivot variable. Columns and rows in the calls count from 1 here.
            known[call.column - 1] = call.value;
            EXPECT_NEAR(model.rows[call.row - 1].function(known), model.rows[call.row - 1].rhs, 1e-7);
        }
    }
}

TEST(Presolve, ReportsTheRowsThatLeadToAnInconsistency) {
    for (const int base : {0, 1}) {
        Model model;
        const auto x = model.add_variables(3);
        // The rows force x[0] = 2, then x[1] = 4, and then this variable to 4, but its upper bound
        // is 1. The row x[2] == 7 takes no part and must stay out of the chain.
        const Formula bounded = model.add_variable(0.0, 0.0, 1.0);
        model.add_row(bounded - x[1] == 0.0);
        model.add_row(x[2] == 7.0);
        model.add_row(x[1] - 2.0 * x[0] == 0.0);
        model.add_row(x[0] == 2.0);
        model.base = base;
        std::vector<Order_Call> order;
        record_order(model, order);

        const Result result = solve(model);
        EXPECT_EQ(result.model_status, XOI_MODEL_INFEASIBLE);
        std::vector<int> chain;
        for (const Order_Call& call : order) {
            // Calls with mode 2 report the chain. Subtracting the base makes the row numbers count
            // from 0 in both runs.
            if (call.mode == 2) chain.push_back(call.row - base);
        }
        EXPECT_THAT(chain, ElementsAre(3, 2, 0));
        // At its upper bound the last variable gives 1 - 4 = -3.
        EXPECT_EQ(order.back().residual, -3.0);
        // The marginals hold the position in the chain, counted from 1, and 0 for a row or a
        // variable outside it.
        EXPECT_THAT(result.rows.marginal, ElementsAre(3.0, 0.0, 2.0, 1.0));
        EXPECT_THAT(result.variables.marginal, ElementsAre(1.0, 2.0, 0.0, 3.0));
    }
}

TEST(Presolve, ARowThatHoldsToItsToleranceIsNoInconsistencyForASmallPivot) {
    // (x - 1)^p flattens at its root: the Newton steps on it reach a pivot below the tolerance of a nonlinear pivot
    // while the row already holds to the tolerance of the pre-triangular rows. The model is feasible.
    for (const int power : {3, 5}) {
        // The two starting points lie on either side of the root x = 1. There the second row
        // becomes 2w = 3, so w = 1.5 lies well within its bounds.
        for (const double start : {0.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << power << ' ' << start);
            Model model;
            const Formula x = model.add_variable(-10.0, start, 10.0);
            const Formula w = model.add_variable(-10.0, 0.0, 10.0);
            model.add_row(pow(x - 1.0, power) == 0.0);
            model.add_row(w + x * w == 3.0);
            model.minimize(square(w - 1.0) + x);
            const Result result = solve(model);
            EXPECT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL);
            EXPECT_TRUE(is_feasible(model, result));
        }
    }
}

// The linear row comes down to x while the first row is still iterating on it.
TEST(Presolve, LinearRowTakesOverAReservedVariable) {
    Model model;
    // Newton's method roughly halves x in each step while x is far from the root, so from 100 it
    // needs several more steps than y needs from 2.1. Once y is 2, the linear row gives x = 2, the
    // only value that satisfies all three rows.
    const Formula x = model.add_variable(-infinity, 100.0);
    const Formula y = model.add_variable(-infinity, 2.1);
    model.add_row(square(x) == 4.0);
    model.add_row(square(y) == 4.0);
    model.add_row(x + y == 4.0);
    EXPECT_TRUE(is_feasible(model, solve(model)));
}

TEST(Presolve, AcceptedResidualIsNotRelaxedLater) {
    Model model;
    const auto x = model.add_variables(2, -infinity, 3.0);
    // The variable is fixed at 100, so the residual of 3e-7 cannot be reduced by any step. The row
    // stays feasible only if the tolerance that accepted it in the presolve still applies at the
    // end.
    model.add_row(model.add_variable(100.0, 100.0, 100.0) == 100.0 + 3e-7);
    model.add_row(square(x[0]) + square(x[1]) == 2.0);
    Phase_Zero phase(model);
    phase.run();
    EXPECT_EQ(phase.XMI.LJPHAS, Phase::infeasible);
    EXPECT_EQ(phase.XMI.IFSL(1), 0);
}

TEST(Presolve, ClosingANarrowRangeRenewsTheOtherRows) {
    Model model;
    const auto x = model.add_variables(2, 0.0, 1.0, 5.0);
    const Formula narrow = model.add_variable(0.0, 1e-8, 1e-8);
    // At the starting point the row holds: 1 + 1 + 1e7 * 1e-8 = 2.1. The range of 1e-8 is below
    // RTBNDT, so the narrow variable is closed at 0 and its term of 0.1 disappears. The residual
    // must then be 2.0 - 2.1 = -0.1; a value kept from before the move would still be 0.
    model.add_row(square(x[0]) + square(x[1]) + 1e7 * narrow == 2.1);
    model.options = {{"LSPOST", false}, {"RTBNDT", 1e-7}};
    Phase_Zero phase(model);
    phase.build_first_basis();
    ASSERT_EQ(phase.XMI.XSOL(3), 0.0);
    EXPECT_NEAR(phase.XMI.GRES(1), -0.1, 1e-12);
}

TEST(Presolve, RivalRowsYieldToTheOneThatMinimizesAllResiduals) {
    for (unsigned seed = 1; seed <= 50; ++seed) {
        Random random(seed);
        Model model;
        const Formula x = model.add_variable();
        for (int rows = 2 + random.below(6); rows > 0; --rows) {
            const double coefficient = random.coefficient();
            model.add_row(coefficient * x == random.coefficient());
        }
        // This sum is convex and piecewise linear in x, with its kinks at the roots of the rows,
        // so one of the roots minimizes it. Comparing with each root below is therefore enough to
        // prove a global minimum.
        const auto residuals = [&](double value) {
            double sum = 0.0;
            for (const Row& row : model.rows) sum += std::abs(row.function(std::vector{value}) - row.rhs);
            return sum;
        };

        Phase_Zero phase(model);
        phase.run();
        EXPECT_EQ(phase.XMI.LJSTAT, State::presolve_infeasible);
        for (const Row& row : model.rows) {
            // The division is well defined because random coefficients have a size of at least
            // 0.5.
            const double root = row.rhs / row.function.linear_terms().at(0);
            EXPECT_LE(residuals(phase.XMI.XSOL(1)), residuals(root) + 1e-12) << "seed " << seed;
        }
    }
}

TEST(Presolve, APostTriangularPivotThatALaterOptimizationCallsTinyStillSolvesItsRow) {
    // The presolve takes 1e-9 as the pivot of y in the first row. The second optimization counts computed elements up
    // to 1e-8 as zero, but it must still solve that row for y, and carry y's price into the reduced gradient.
    for (const char* zeros : {"", "SET LSFCZE T\n"}) {  // tiny elements dropped, or stored as zeros
        SCOPED_TRACE(zeros);
        Model model;
        const Formula x = model.add_variable(0.0, 1.0, 10.0);
        const Formula y = model.add_variable();
        const Formula z = model.add_variable(-5.0, 0.5, 5.0);
        model.add_row(1e-9 * y + square(x) + z == 4.0);
        model.add_row(square(z) + x >= 1.0);  // a nonlinear row that the Newton iterations solve
        // The first row gives y = 1e9 * (4 - x^2 - z), so the last term equals 100 * (4 - x^2 -
        // z). Setting the derivatives to zero gives 400(x - 3) = 200x, so x = 6, and 200z = 100,
        // so z = 0.5. If the price of y were lost, the optimum would seem to be x = 3 and z = 0.
        model.minimize(200.0 * square(x - 3.0) + 100.0 * square(z) + 1e-7 * y);
        // The first OPTIMIZE stops at its iteration limit of 1. The tolerances are raised only
        // after it, so the second one starts with them above the coefficient 1e-9.
        model.options_file = std::string("LFITER 1\nINPUT\nOPTIMIZE\nSET LFITER 100\nSET RTPIVA 1e-7\n") +
                             "SET RTMINA 1e-8\n" + zeros + "OPTIMIZE\nOUTPUT\nEXIT\n";
        const Result result = solve(model);
        EXPECT_TRUE(is_optimal(model, result));
        EXPECT_NEAR(result[x], 6.0, 1e-6);
        EXPECT_NEAR(result[z], 0.5, 1e-6);
    }
}

TEST(Presolve, MovesAnObjectiveOnlyVariableToItsBetterBound) {
    for (const double coefficient : {2.0, -2.0, 0.0}) {
        for (const int direction : {XOI_MINIMIZE, XOI_MAXIMIZE}) {
            Model model;
            const Formula x = model.add_variable(1.0, 2.0, 3.0);
            // With coefficient 0 the objective is a function without a variable of its own.
            // Otherwise a row defines an objective variable, and the sign of that row must not
            // change which bound of x is better.
            if (coefficient == 0.0) {
                model.optimize(direction, 3.0 * x);
            } else {
                const Formula objective = model.add_variable();
                model.add_row(coefficient * (objective - 3.0 * x) == 0.0);
                model.optimize(direction, objective);
            }
            Phase_Zero phase(model);
            phase.build_first_basis();
            EXPECT_EQ(phase.XMI.XSOL(1), direction == XOI_MINIMIZE ? 1.0 : 3.0) << coefficient;
            EXPECT_EQ(phase.XMI.LKPOSL, 1);
        }
    }
}

TEST(Presolve, ObjectiveRowWithoutFreeVariablesIsNotUnbounded) {
    Model model;
    const Formula x = model.add_variable();
    // This row fixes x at 2, so the objective is the constant 6 and has no variable left that
    // could move it.
    model.add_row(x == 2.0);
    model.minimize(3.0 * x);
    const Result result = solve(model);
    EXPECT_TRUE(is_optimal(model, result));
    EXPECT_FALSE(result.log.contains("Unbounded"));
}

// A huge objective from an earlier point must not swamp the value of the row in its residual.
TEST(Presolve, AnObjectiveFarOutOfRangeIsRecomputedExactly) {
    for (const bool objective_variable : {false, true}) {
        SCOPED_TRACE(objective_variable);
        Model model;
        const Formula x = model.add_variable(-infinity, 0.5);
        const Formula y = model.add_variable(-infinity, 0.5);
        model.add_row(square(x) + y == 2.0);
        const Formula objective = square(x - 3.0) + 0.7 * y;
        if (objective_variable) {
            const Formula z = model.add_variable();
            model.add_row(objective - z == 0.0);
            model.minimize(z);
        } else {
            model.minimize(objective);
        }
        // Without scaling, XSOL can be compared directly with the objective in the model's units.
        model.options = {{"LSSCAL", false}};
        Phase_Zero phase(model);
        phase.run();
        ASSERT_EQ(phase.XMI.LJPHAS, Phase::infeasible);

        Xolner_Model_Information& XMI = phase.XMI;
        const int column = XMI.LJOBJC;
        // Doubles near 1e20 are 16384 apart, so an objective of ordinary size would vanish if it
        // were added to this value. The signs differ because without an objective variable the
        // column holds the negative of the objective, as the next lines show.
        XMI.XSOL(column) = objective_variable ? 1e20 : -1e20;
        Xoptad(XMI, /*report=*/false);
        const double value = objective_variable ? XMI.XSOL(column) : -XMI.XSOL(column);
        EXPECT_DOUBLE_EQ(value, objective(phase.point()));
    }
}

TEST(Presolve, IntervalOfTheNonlinearTermsDecidesWhetherAVariableIsImpliedFree) {
    for (const double upper : {6.0, 4.5}) {
        Model model;
        const Formula x = model.add_variable(-1.0, 0.5, 2.0);
        const Formula y = model.add_variable(0.0, 0.0, upper);
        model.add_row(y - square(x) == 1.0);
        model.on_interval = [](Interval_Call& call) {
            // The nonlinear term is -x^2 with x in [-1, 2], so it lies in [-4, 0]. The square of
            // the upper bound gives the minimum because that bound is the larger one in size.
            call.g_min = -call.x_max[0] * call.x_max[0];
            call.g_max = 0.0;
        };
        Phase_Zero phase(model);
        phase.build_first_basis();
        // From y = 1 + x^2, y lies in [1, 5]. An upper bound of 6 cannot bind, so y is implied
        // free and its row becomes post-triangular; a bound of 4.5 can bind, so it does not.
        EXPECT_EQ(phase.XMI.LKPOST, upper >= 5.0 ? 1 : 0);
        EXPECT_GE(phase.XMI.XSOL(2), 1.0);
    }
}

TEST(Presolve, CallbackErrorsEndTheSolve) {
    for (const Callback callback : {Callback::order, Callback::interval}) {
        Model model;
        const auto x = model.add_variables(3, 0.0, 1.0, 4.0);
        model.add_row(x[0] == 2.0);
        model.add_row(square(x[1]) + x[2] == 3.0);
        model.on_order = [](const Order_Call&) {};
        model.on_interval = [](Interval_Call&) {};
        model.fail(callback, 7);
        Result result = solve(model);
        EXPECT_EQ(result.code, -7);
        // A callback that has failed must not be called a second time.
        EXPECT_EQ(result.calls[callback], 1);
        EXPECT_TRUE(result.log.contains("routine returned Error=")) << result.log.text();
    }
}

TEST(Presolve, DualOptionShowsTriOrdOnlyTheCallersRowsAndColumns) {
    Model model;
    const Formula x = model.add_variable(0.0, 2.0, 9.0);
    const Formula y = model.add_variable(0.0, 3.0, 9.0);
    model.add_row(x == 2.0);
    model.add_row(x <= 5.0);
    model.minimize(square(y - 3.0));
    model.bound_updates = {{.variable = 1, .upper = 1.0}};
    model.set(XOIDEF_INISTAT, 1);
    std::vector<Order_Call> order;
    record_order(model, order);
    solve(model);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].column, 1);
    // Slacks follow the two structural variables, so 2 + 2 is the slack of the second row. It is
    // the only unknown left there once the first row has fixed x.
    EXPECT_EQ(order[1].column, 2 + 2);
}

// The best column takes the first row, which is the only row of the second best.
TEST(Crash, MovesAColumnAsideForOneWithASingleRow) {
    Model model;
    const Formula roomy = model.add_variable(-1e4, 0.0, 1e4);
    const Formula single = model.add_variable(-10.0, 0.0, 10.0);
    const Formula cramped = model.add_variable(0.0, 0.0, 1.0);
    model.add_row(roomy + single + cramped == 1.0);
    model.add_row(roomy - cramped == 0.5);
    model.options = {{"LSPOST", false}};
    Phase_Zero phase(model);
    phase.build_first_basis();
    // The first row ends with the second column and the second row with the first. Had the roomy
    // column stayed in the first row, only the cramped one, with a range of 1, would be left for
    // the second.
    EXPECT_THAT(elements_of(phase.XMI.RWCL), ElementsAre(2, 1));
}

// With so many empty columns the files of the factors are shorter than the crash's lists.
TEST(Crash, ListsOfDenseColumnsFit) {
    Random random(1);
    Model model;
    const auto x = model.add_variables(1000, -100.0, 0.0, 100.0);
    for (int row = 0; row < 100; ++row) {
        Formula function;
        for (int column = 0; column < 5; ++column) function += random.coefficient() * x[column];
        // The right-hand side is the row's value with all five variables at 1, so the 100 rows on
        // five variables are consistent. The other 995 columns are empty.
        model.add_row(function == function(std::vector<double>(5, 1.0)));
    }
    model.set(XOIDEF_EMPTYCOL, 1);
    EXPECT_TRUE(is_feasible(model, solve(model)));
}

TEST(Crash, TriangularCrashSolvesACycleForTheVariablesWithoutStartingValues) {
    Model model;
    const Formula given = model.add_variable(-infinity, 2.0);
    const auto x = model.add_variables(3, -20.0, 0.0, 20.0);
    model.add_row(given + x[0] == 5.0);
    model.add_row(3.0 * x[0] - x[1] == 1.0);
    model.add_row(x[1] + x[2] + square(given) == 0.0);
    model.options = {{"LSTCRS", true}, {"LSPOST", false}};
    Phase_Zero phase(model);
    phase.build_first_basis();
    EXPECT_EQ(phase.XMI.LKCRSH, 3);
    // With the first variable kept at 2, the rows give 5 - 2 = 3, then 3 * 3 - 1 = 8, then -8 -
    // 2^2 = -12, all within the bounds of 20.
    EXPECT_THAT(phase.point(), ElementsAre(2.0, 3.0, 8.0, -12.0));
}

}  // namespace
}  // namespace xolner::test

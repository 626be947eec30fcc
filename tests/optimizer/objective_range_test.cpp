// The objective is a value of the model, not a variable: its size is no reason to stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/solution_checks.hpp"
#include "support/test_model.hpp"

namespace xolner::test {
namespace {

// Small limits make small models meet them.
const std::vector<std::pair<std::string, double>> small_limits = {{"RTMAXV", 1e5}, {"RTMAXJ", 1e4}};

// An objective variable above an inequality that it minimizes takes its value from the row as one in an equality does.
TEST(ObjectiveRange, AnObjectiveBeyondTheLimitsOfTheVariablesIsStillOptimized) {
    enum class Carrier { row, equality, inequality };
    struct Case {
        const char* name;
        Carrier carrier;
        bool scaled;
        bool presolved = true;
    };
    const Case cases[] = {
        {"objective row", Carrier::row, true},
        {"objective row, unscaled", Carrier::row, false},
        {"objective variable", Carrier::equality, true},
        {"objective variable, unscaled", Carrier::equality, false},
        {"objective variable above an inequality", Carrier::inequality, true},
        {"objective variable above an inequality, unscaled", Carrier::inequality, false},
        {"objective row, unscaled, not presolved", Carrier::row, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        // At the start the objective is near 1e9 and a derivative near 2e8; at the optimum the objective is -1e6.
        const Formula x = model.add_variable(0.0, 10.0, 20.0);
        const Formula y = model.add_variable(-3.0, 2.0, 3.0);
        model.add_row(x + y <= 15.0);
        const Formula objective = 1e7 * square(x - 1.0) + square(y) - 1e6 + 2e4 * y;
        if (c.carrier == Carrier::row) {
            model.minimize(objective);
        } else {
            const Formula z = model.add_variable();
            model.add_row(c.carrier == Carrier::equality ? objective - z == 0.0 : z - objective >= 0.0);
            model.minimize(z);
        }
        model.options = small_limits;
        model.options.emplace_back("LSSCAL", c.scaled);
        model.options.emplace_back("LSPRET", c.presolved);
        model.options.emplace_back("LSPOST", c.presolved);
        const Result result = solve(model);
        EXPECT_TRUE(is_optimal(model, result)) << result.log.text();
        EXPECT_NEAR(result[x], 1.0, 1e-4);
        EXPECT_DOUBLE_EQ(result[y], -3.0);
        for (const int status : result.rows.status) EXPECT_EQ(status, XOI_STATUS_NORMAL);
        for (const int status : result.variables.status) EXPECT_NE(status, XOI_STATUS_UNBOUNDED);
    }
}

// An objective variable that two rows hold from below (minimize the larger of two functions) takes its value from
// neither, so it is held to the range of the variables like any other variable. Its bound there is no bound of the
// model: a point where it rests on it is no optimum, and the solve ends unbounded there, as for any variable.
TEST(ObjectiveRange, AnObjectiveVariableOfSeveralRowsIsNotOptimalAtTheRangeOfTheVariables) {
    for (const bool scaled : {true, false}) {
        SCOPED_TRACE(scaled ? "scaled" : "unscaled");
        Model model;
        // The optimum is near y = 2, z = -1e6, ten times beyond the range.
        const Formula y = model.add_variable(-10.0, 2.0, 10.0);
        const Formula z = model.add_variable();
        model.add_row(z - 1e12 * square(y - 2.0) >= -1e6);
        model.add_row(z + y >= 2.0 - 1e6);
        model.minimize(z);
        model.options = small_limits;
        model.options.emplace_back("LSSCAL", scaled);
        const Result result = solve(model);
        if (result.model_status == XOI_MODEL_LOCALLY_OPTIMAL) {
            EXPECT_NEAR(result[z], -1e6, 1.0) << result.log.text();
        } else {
            EXPECT_EQ(result.model_status, XOI_MODEL_UNBOUNDED) << result.log.text();
        }
    }
}

// An objective variable that its inequality holds has no range, and nor has the slack of that row once the row's bound
// lies beyond the range. Where these are the fastest that a direction moves, a step is not too long for the range
// because it carries them across it: the search goes to the row's bound in a few iterations, not by about the width
// of the range in each. Where a quasi-Newton direction still moves y a little, the range spans the moves of y alone,
// and so of a row on y, whose slack the direction moves as little. Every one of these solves runs unscaled, as the
// presolve turns the scaling off here, so the last optimality test allows a reduced gradient of about 3, the smallest
// meaningful relative difference times the objective's size: the row's marginal of 1 is still reported, as the
// optimality check asks.
TEST(ObjectiveRange, AnObjectiveFarBeyondTheRangeIsReachedInFewIterations) {
    for (const double range : {1e5, 1e7, 1e10}) {
        for (const bool scaled : {true, false}) {
            for (const double start : {0.0, 2.0, 5.0}) {
                for (const bool row_on_y : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "RTMAXV " << range << (scaled ? ", scaled" : ", unscaled")
                                                    << ", y from " << start << (row_on_y ? ", a row on y" : ""));
                    Model model;
                    // Once y is near 2 the objective falls at slope 1 towards -1e13.
                    const Formula y = model.add_variable(-10.0, start, 10.0);
                    const Formula z = model.add_variable();
                    model.add_row(z - 1e12 * square(y - 2.0) >= -1e13);
                    if (row_on_y) model.add_row(y >= -100.0);
                    model.minimize(z);
                    model.options = {{"RTMAXV", range}, {"LSSCAL", scaled}};
                    model.set(XOIDEF_ITLIM, 100);
                    const Result result = solve(model);
                    EXPECT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << result.log.text();
                    EXPECT_NEAR(result[z], -1e13, 1.0);
                    EXPECT_NEAR(result[y], 2.0, 1e-6);
                    EXPECT_LT(result.iterations, 30);
                    EXPECT_TRUE(is_optimal(model, result));
                }
            }
        }
    }
}

// Without the presolve the objective's slack is basic in the rows that the iterations solve, and its range is that of
// the variables: still it bounds neither the first feasible point nor the steps.
TEST(ObjectiveRange, WithoutThePresolveAnObjectiveBeyondTheLimitsIsNoConstraint) {
    for (const bool scaled : {true, false}) {
        SCOPED_TRACE(scaled ? "scaled" : "unscaled");
        Model model;
        // The objective is never below 2e5, twice the limit of the variables; at the start it is near 1.6e7.
        const Formula x = model.add_variable(-10.0, 5.0, 10.0);
        const Formula y = model.add_variable(-10.0, -6.0, 10.0);
        model.add_row(x + y <= 15.0);
        model.minimize(2e5 + 1e6 * square(x - 1.0) + square(y + 5.0));
        model.options = small_limits;
        model.options.emplace_back("LSSCAL", scaled);
        model.options.emplace_back("LSPRET", false);
        model.options.emplace_back("LSPOST", false);
        const Result result = solve(model);
        EXPECT_TRUE(is_optimal(model, result)) << result.log.text();
        EXPECT_NEAR(result[x], 1.0, 1e-4);
        EXPECT_NEAR(result[y], -5.0, 1e-4);
    }
}

// Only an objective beyond the true infinity leaves the allowable range, and the message says which range that is.
// That ends the solve, but the objective row has no limits of the caller's: the point satisfies the model, and the
// statuses and the document say so. The row of an objective variable is a row of the caller's: the variable stops at
// the true infinity, short of the row's value, and the row misses.
TEST(ObjectiveRange, AnInfiniteObjectiveIsReportedAgainstTheTrueInfinity) {
    for (const bool objective_variable : {false, true}) {
        SCOPED_TRACE(objective_variable ? "objective variable" : "objective row");
        Model model;
        const Formula x = model.add_variable(-10.0, 5.0, 10.0);
        if (objective_variable) {
            const Formula z = model.add_variable();
            model.add_row(2e30 + square(x) - z == 0.0);
            model.minimize(z);
        } else {
            model.minimize(2e30 + square(x));
        }
        model.options = small_limits;
        const Result result = solve(model);
        if (objective_variable) {
            EXPECT_EQ(result.model_status, XOI_MODEL_LOCALLY_INFEASIBLE) << result.log.text();
        } else {
            EXPECT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_FEASIBLE) << result.log.text();
            EXPECT_EQ(result.solver_status, XOI_SOLVER_TERMINATED);
            // The point can be used, and so can its objective, which is the model's own, not one cut at 1e30.
            EXPECT_EQ(result.objective, result[2e30 + square(x)]);
        }
        EXPECT_EQ(result.log.contains("The point satisfies every row and bound to RTNWTR in the units of the model."),
                  !objective_variable);
        for (const Error_Report& report : result.error_reports) {
            EXPECT_EQ(report.text.find(" is unbounded"), std::string::npos) << report.text;
        }
        std::string limit_line;
        for (const std::string& line : result.log.screen) {
            if (line.find("(Rtmaxv) is") != std::string::npos) limit_line = line;
        }
        EXPECT_TRUE(limit_line.ends_with("is 1.00E+30")) << result.log.text();
    }
}

// Without the presolve the objective's slack reaches the true infinity in the iterations: in the search for a feasible
// point when minimizing, in the search for an optimum when maximizing. Either ending is judged by the caller's rows,
// which hold, and no column is called unbounded.
TEST(ObjectiveRange, AnInfiniteObjectiveMissesNoRowInEitherSearch) {
    for (const bool maximize : {false, true}) {
        SCOPED_TRACE(maximize ? "maximized" : "minimized");
        Model model;
        const Formula x = model.add_variable(-10.0, 1.0, 10.0);
        const Formula y = model.add_variable(0.0, 0.5, 1.0);
        model.add_row(x + y <= 5.0);
        const Formula objective = 2e30 + square(x - 3.0) + y;
        if (maximize) {
            model.maximize(-objective);
        } else {
            model.minimize(objective);
        }
        model.options = {{"RTMAXV", 1e5}, {"LSSCAL", false}, {"LSPRET", false}, {"LSPOST", false}};
        const Result result = solve(model);
        EXPECT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_FEASIBLE) << result.log.text();
        EXPECT_EQ(result.solver_status, XOI_SOLVER_TERMINATED);
        EXPECT_EQ(result.objective, result[maximize ? -objective : objective]);
        EXPECT_TRUE(
            result.log.contains("The point satisfies every row and bound to RTNWTR in the units of the model."));
        for (const Error_Report& report : result.error_reports) {
            EXPECT_EQ(report.text.find(" is unbounded"), std::string::npos) << report.text;
        }
    }
}

TEST(ObjectiveRange, ABoxedModelWhoseObjectivePassesMinusTheLimitIsNotUnbounded) {
    for (const bool objective_variable : {false, true}) {
        Model model;
        const Formula x = model.add_variable(0.0, 1.0, 10.0);
        const Formula y = model.add_variable(0.0, 1.0, 10.0);
        model.add_row(x + y <= 15.0);
        const Formula objective = -1e4 * square(x) - square(y - 2.0);
        if (objective_variable) {
            const Formula z = model.add_variable();
            model.add_row(objective - z == 0.0);
            model.minimize(z);
        } else {
            model.minimize(objective);
        }
        model.options = small_limits;
        const Result result = solve(model);
        SCOPED_TRACE(result.log.text());
        ASSERT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL);
        EXPECT_TRUE(is_optimal(model, result));
        EXPECT_DOUBLE_EQ(result[x], 10.0);
        for (const int status : result.variables.status) EXPECT_NE(status, XOI_STATUS_UNBOUNDED);
        for (const int status : result.rows.status) EXPECT_NE(status, XOI_STATUS_UNBOUNDED);
    }
}

// A trial point where the objective has grown huge only shows that the step is too long.
TEST(ObjectiveRange, TheLineSearchShortensAStepThatMakesTheObjectiveHuge) {
    Model model;
    const Formula x = model.add_variable(-infinity, 0.0);
    const Formula y = model.add_variable(-infinity, 0.0);
    model.minimize(10.0 * exp(0.1 * (x - 100.0)) - x + square(y - 2.0));
    model.options = small_limits;
    model.options.emplace_back("LSSCAL", false);
    model.options.emplace_back("LOONED", 1);
    const Result result = solve(model);
    EXPECT_TRUE(is_optimal(model, result)) << result.log.text();
    int trials = 0;
    for (const std::string& line : result.log.document) {
        if (!line.starts_with("Objective=") || line.find("Not Converged") != std::string::npos) continue;
        ++trials;
        EXPECT_LE(std::stod(line.substr(10)), 1e5) << line;
    }
    EXPECT_GT(trials, 0);
}

}  // namespace
}  // namespace xolner::test

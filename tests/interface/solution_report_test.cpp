#include "interface/solution_report.hpp"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/sample_model.hpp"
#include "support/loaded_model.hpp"
#include "support/message_checks.hpp"
#include "support/solution_checks.hpp"

namespace xolner::test {
namespace {

using testing::DoubleEq;
using testing::Each;
using testing::ElementsAre;

TEST(SolutionReport, ShowsTheStartWhenNothingHasBeenOptimized) {
    Model model = sample_model();
    model.options_file = "INPUT\nOUTPUT\nEXIT";
    const Result result = solve(model);
    ASSERT_EQ(result.code, 0) << result.log.text();
    EXPECT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_INFEASIBLE);
    EXPECT_THAT(result.variables.value, ElementsAre(1, 2, 3));
    EXPECT_THAT(result.variables.status, Each(XOI_STATUS_NORMAL));
    EXPECT_THAT(result.variables.marginal, Each(0.0));
    EXPECT_THAT(result.rows.value, ElementsAre(8, 0, 7.5, DoubleEq(std::exp(1.0) - 8.0)));
    EXPECT_THAT(result.rows.status, ElementsAre(XOI_STATUS_INFEASIBLE, 0, 0, 0));
}

TEST(SolutionReport, SaysNothingWithoutAModel) {
    Model model = sample_model();
    model.variables[0].lower = 5.0;
    for (const char* program : {"OUTPUT\nEXIT", "INPUT\nBRANCH *\nOUTPUT\nEXIT"}) {
        model.options_file = program;
        const Result result = solve(model);
        EXPECT_EQ(result.code, XOI_ERROR_NO_OUTPUT);
        EXPECT_TRUE(is_logged(result.log, Message::output_before_optimize));
    }
}

TEST(SolutionReport, AFailedStatusSkipsSolution) {
    Model model = sample_model();
    model.options_file = "INPUT\nOUTPUT\nEXIT";
    model.fail(Callback::solution, 4);
    EXPECT_EQ(solve(model).code, -4);
    model.fail(Callback::status, 3);
    const Result result = solve(model);
    EXPECT_EQ(result.code, -3);
    EXPECT_TRUE(result.reports.empty());
}

TEST(SolutionReport, MapsFinalStatesToStatuses) {
    using Record = Xolner_Model_Information;
    using enum State;
    const auto linear = [](Record& XMI) { XMI.LSLINR = XMI.LSPRLN = XMI.LSPRDN = true; };
    const auto square = [](Record& XMI) { XMI.LSSQRS = true, XMI.RVGMAX = 1.0; };
    const auto plain = [](Record&) {};
    const struct {
        State state;
        Phase phase;
        std::function<void(Record&)> prepare;
        int model, solver;
    } cases[] = {
        {optimal_interior, Phase::feasible, plain, XOI_MODEL_LOCALLY_OPTIMAL, XOI_SOLVER_NORMAL},
        {optimal_vertex, Phase::feasible, linear, XOI_MODEL_OPTIMAL, XOI_SOLVER_NORMAL},
        {optimal_vertex, Phase::infeasible, plain, XOI_MODEL_LOCALLY_INFEASIBLE, XOI_SOLVER_NORMAL},
        {optimal_vertex, Phase::infeasible, linear, XOI_MODEL_INFEASIBLE, XOI_SOLVER_NORMAL},
        {optimal_vertex, Phase::feasible, [](Record& XMI) { XMI.LSDWGT = true; }, XOI_MODEL_LOCALLY_INFEASIBLE,
         XOI_SOLVER_NORMAL},
        {no_progress, Phase::feasible, linear, XOI_MODEL_INTERMEDIATE_FEASIBLE, XOI_SOLVER_TERMINATED},
        {time_limit, Phase::infeasible, plain, XOI_MODEL_INTERMEDIATE_INFEASIBLE, XOI_SOLVER_TIME_LIMIT},
        {iteration_limit, Phase::feasible, [](Record& XMI) { XMI.LSUSTP = true; }, XOI_MODEL_INTERMEDIATE_FEASIBLE,
         XOI_SOLVER_USER_INTERRUPT},
        {out_of_memory, Phase::feasible, [](Record& XMI) { XMI.LSSPAC = false; }, XOI_MODEL_INTERMEDIATE_FEASIBLE,
         XOI_SOLVER_OUT_OF_MEMORY},
        {function_errors, Phase::feasible, plain, XOI_MODEL_INTERMEDIATE_INFEASIBLE, XOI_SOLVER_EVALUATION_LIMIT},
        {presolve_infeasible, Phase::newton, plain, XOI_MODEL_INFEASIBLE, XOI_SOLVER_NORMAL},
        {presolve_infeasible, Phase::newton, [](Record& XMI) { XMI.LSPRLN = false; }, XOI_MODEL_LOCALLY_INFEASIBLE,
         XOI_SOLVER_NORMAL},
        {system_solved, Phase::newton, square, XOI_MODEL_SOLVED, XOI_SOLVER_NORMAL},
        // Newton steps too slow prove nothing of a linear system; within the solver's own tolerance they say nothing
        {slow_progress, Phase::newton, [&](Record& XMI) { linear(XMI), square(XMI); }, XOI_MODEL_LOCALLY_INFEASIBLE,
         XOI_SOLVER_TERMINATED},
        {slow_progress, Phase::newton, [&](Record& XMI) { linear(XMI), square(XMI), XMI.RVGMAX = 0.0; },
         XOI_MODEL_INTERMEDIATE_INFEASIBLE, XOI_SOLVER_TERMINATED},
        {structural_error, Phase::newton, square, XOI_MODEL_LOCALLY_INFEASIBLE, XOI_SOLVER_NORMAL},
        {structural_error, Phase::newton,
         [](Record& XMI) { XMI.LSSQRS = true, XMI.GRES.fill(1e-4), XMI.CSCL.fill(1e4); }, XOI_MODEL_LOCALLY_INFEASIBLE,
         XOI_SOLVER_NORMAL},
        // Where the caller's rows hold: a residual within RTNEW alone is not enough
        {structural_error, Phase::newton, [](Record& XMI) { XMI.LSSQRS = true, XMI.GRES.fill(0.0); },
         XOI_MODEL_LOCALLY_INFEASIBLE, XOI_SOLVER_NORMAL},
        {structural_error, Phase::newton,
         [](Record& XMI) { XMI.LSSQRS = true, XMI.GRES.fill(0.0), XMI.main_loop.final_point = Final_Point::holds; },
         XOI_MODEL_SOLVED_SINGULAR, XOI_SOLVER_NORMAL},
    };
    for (const auto& ending : cases) {
        Loaded_Model loaded(sample_model());
        loaded.XMI.LJSTAT = ending.state;
        loaded.XMI.LJPHAS = ending.phase;
        loaded.XMI.LSNODU = true;  // there is no basis to price with
        ending.prepare(loaded.XMI);
        OUTPUT(loaded.XMI);
        EXPECT_EQ(loaded.result().model_status, ending.model) << &ending - cases;
        EXPECT_EQ(loaded.result().solver_status, ending.solver) << &ending - cases;
    }
}

TEST(SolutionReport, ListsTheWorstResiduals) {
    Model model;
    const Formula x = model.add_variable();
    for (const double residual : {0.0, 0.5, 0.9, 0.2, 0.7, 0.8}) model.add_row(x == residual);
    model.options = {{"LFLERR", 3}};
    Loaded_Model loaded(model);
    OUTPUT(loaded.XMI);
    EXPECT_THAT(loaded.result().error_reports, ElementsAre(Error_Report{3, 0, 0, "Sorted residual no 1 = 0.90000000"},
                                                           Error_Report{6, 0, 0, "Sorted residual no 2 = 0.80000000"},
                                                           Error_Report{5, 0, 0, "Sorted residual no 3 = 0.70000000"}));
    EXPECT_TRUE(loaded.log().contains("Gr% =    37.500        33.333        29.167")) << loaded.log().text();
}

/// Badly scaled, and at its optimum with variables at either bound, between them and fixed, and rows of every type.
Model mixed_model(bool objective_variable, int direction) {
    Model model;
    const Formula low = model.add_variable(1.0, 2.0, 5.0);
    const Formula high = model.add_variable(0.0, 100.0, 3000.0);
    const Formula fixed = model.add_variable(2.0, 2.0, 2.0);
    const std::vector<Formula> x = model.add_variables(4, -infinity, 1.0);
    model.add_row(500.0 * square(x[0]) + 500.0 * x[1] + 100.0 * low <= 1000.0);
    model.add_row(x[2] * fixed + 0.001 * high >= 9.0);
    model.add_row(x[0] - x[3] + square(x[2]) * 0.1 == 0.5);
    model.add_row(x[1] + x[3] <= 50.0);
    const Formula objective = -direction * (30.0 * low - 0.01 * high + square(x[0] - 3.0) + square(x[1] - 2.0) +
                                            square(x[2]) + square(x[3] - 1.0) + 5.0);
    if (objective_variable) {
        const Formula value = model.add_variable();
        model.add_row(objective == value);
        model.optimize(direction, value);
    } else {
        model.optimize(direction, objective);
    }
    return model;
}

class ReportedOptimum : public testing::TestWithParam<std::tuple<bool, int, bool>> {
protected:
    ReportedOptimum() { model.options = {{"LSSCAL", std::get<2>(GetParam())}}; }

    Model model = mixed_model(std::get<0>(GetParam()), std::get<1>(GetParam()));
};

INSTANTIATE_TEST_SUITE_P(Objectives, ReportedOptimum,
                         testing::Combine(testing::Bool(), testing::Values(XOI_MINIMIZE, XOI_MAXIMIZE),
                                          testing::Bool()));

TEST_P(ReportedOptimum, SatisfiesTheOptimalityConditionsAndCanBeRepeated) {
    model.options_file = "INPUT\nOPTIMIZE\nOUTPUT\nOUTPUT\nEXIT";
    const Result result = solve(model);
    ASSERT_TRUE(is_optimal(model, result));
    EXPECT_EQ(result.variables.basis[0], XOI_BASIS_AT_LOWER);
    EXPECT_EQ(result.variables.basis[1], XOI_BASIS_AT_UPPER);
    EXPECT_EQ(result.rows.basis[0], XOI_BASIS_AT_UPPER);
    EXPECT_EQ(result.rows.basis[1], XOI_BASIS_AT_LOWER);
    EXPECT_THAT(result.variables.status, Each(XOI_STATUS_NORMAL));
    EXPECT_THAT(result.rows.status, Each(XOI_STATUS_NORMAL));
    ASSERT_EQ(result.reports.size(), 2u);
    EXPECT_TRUE(result.reports[0] == result.reports[1]);
}

TEST_P(ReportedOptimum, IsStillReachedAfterAReportOnTheWay) {
    for (int iterations = 1; iterations <= 6; ++iterations) {
        model.options_file = "SET LFITER " + std::to_string(iterations) +
                             "\nINPUT\nOPTIMIZE\nOUTPUT\nSET LFITER 1000\nOPTIMIZE\nOUTPUT\nEXIT";
        const Result result = solve(model);
        ASSERT_TRUE(is_optimal(model, result)) << iterations;
    }
}

TEST(SolutionReport, ANonbasicObjectiveVariableHasTheMarginalOne) {
    for (const int direction : {XOI_MINIMIZE, XOI_MAXIMIZE}) {
        Model model;
        const Formula value = model.add_variable(-4000.0, 1000.0, 4000.0);
        const Formula x = model.add_variable();
        model.add_row(value + square(x) <= 9000.0);
        model.optimize(direction, value);
        const Result result = solve(model);
        EXPECT_TRUE(is_optimal(model, result));
        EXPECT_EQ(result.objective, direction * 4000.0);
    }
}

// The objective is a variable that a row defines with a large coefficient, so every marginal is small in the caller's
// units, the row's own one too: it is 1 / coefficient. The solver's tolerances hold in its own units, where the
// marginal weighs its elements, and where a scaled variable, here w at 1e6, has its reduced gradient times its factor.
TEST(SolutionReport, ReportsTheSmallMarginalsOfARowThatDefinesTheObjective) {
    for (const bool scaled : {true, false})
        for (const double coefficient : {1.0, 1e9}) {
            SCOPED_TRACE(testing::Message() << coefficient << (scaled ? " scaled" : " unscaled"));
            Model model;
            model.options = {{"LSSCAL", scaled}};
            const Formula x = model.add_variable(-10.0, 1.0, 10.0), y = model.add_variable(-10.0, 1.0, 10.0);
            const Formula w = model.add_variable(0.0, 1e6, 1e6);
            const Formula objective = model.add_variable();
            model.add_row(coefficient * objective == square(x - 2.0) + square(y + 1.0) + x * y - 1e-3 * w);
            model.add_row(x + 2.0 * y >= 3.0);
            model.minimize(objective);
            const Result result = solve(model);
            ASSERT_EQ(result.rows.marginal.size(), 2u);
            EXPECT_TRUE(is_optimal(model, result));
            EXPECT_NEAR(result.rows.marginal[0] * coefficient, 1.0, 1e-6);
            // Unscaled, the solver cannot tell w's reduced gradient of 1e-12 from zero.
            if (scaled || coefficient == 1.0) {
                EXPECT_NEAR(result.variables.marginal[2] * coefficient, -1e-3, 1e-9);
            }
        }
}

// Unscaled, the solver stops with the row at its limit and a multiplier of the wrong sign, 2e-10, which it accepts as
// zero: that is the reduced gradient of the row's slack. Weighed by the row's element of 1000 the marginal is not
// small, but reported it would break the rule of signs under a normal status word.
TEST(SolutionReport, GivesNoMarginalOfTheWrongSignUnderANormalStatusWord) {
    for (const int direction : {XOI_MINIMIZE, XOI_MAXIMIZE}) {
        SCOPED_TRACE(direction);
        Model model;
        model.options = {{"LSSCAL", false}};
        const Formula x = model.add_variable(-10.0, 1.0, 10.0), y = model.add_variable(-10.0, 0.5, 10.0);
        model.add_row(1000.0 * x + y >= 1000.5);
        model.optimize(direction, -direction * (square(x - 1.0 - 1e-7) + square(y - 0.5)));
        const Result result = solve(model);
        EXPECT_TRUE(is_optimal(model, result));
        ASSERT_EQ(result.rows.basis.at(0), XOI_BASIS_AT_LOWER) << "the row is no longer at its limit";
        ASSERT_EQ(result.rows.status.at(0), XOI_STATUS_NORMAL);
        // A binding >= row has a marginal of at least 0 when minimizing, at most 0 when maximizing.
        EXPECT_GE(-direction * result.rows.marginal.at(0), 0.0);
    }
}

// Phase 2 takes the objective from 0 to about -1e13, and a unit of a row's limit, or of w at its bound, is worth 1 of
// it: those marginals are 1 or -1, and an objective row's own is -1. Unscaled, and also scaled with the presolve, which
// leaves these models unscaled since their one row only defines z, the last optimality test allows a reduced gradient
// of RTEPS0 times the objective's size, about 3. That says whether a step still gains, not how accurate a price is: a
// marginal whose sign fits its limit is reported. Each model adds its rows and gives its objective.
using Large_Objective_Model = std::function<Formula(Model&, const Formula& y, const Formula& z)>;
const std::vector<std::pair<std::string, Large_Objective_Model>> large_objective_models = {
    {"a square",
     [](Model& model, const Formula& y, const Formula& z) {
         model.add_row(z - 1e12 * square(y - 2.0) >= -1e13);
         return z;
     }},
    {"an equation",
     [](Model& model, const Formula& y, const Formula& z) {
         model.add_row(z - 1e12 * square(y - 2.0) == -1e13);
         return z;
     }},
    {"a linear term",
     [](Model& model, const Formula& y, const Formula& z) {
         model.add_row(z - 3.0 * y - square(y) >= -1e13);
         return z;
     }},
    {"an objective row",
     [](Model& model, const Formula& y, const Formula&) {
         const Formula w = model.add_variable(0.0, 0.5, 1.0);
         return 1e12 * square(y - 2.0) - 1e13 + w;
     }},
    {"a row of the other sense and a variable at its upper bound",
     [](Model& model, const Formula& y, const Formula& z) {
         const Formula w = model.add_variable(0.0, 0.5, 1.0);
         model.add_row(3.0 * y + square(y) - w - z <= 1e13);
         return z;
     }},
    {"a variable at its bound",
     [](Model& model, const Formula& y, const Formula& z) {
         const Formula w = model.add_variable(0.0, 0.5, 1.0);
         model.add_row(z - 3.0 * y - square(y) - w >= -1e13);
         return z;
     }},
};

TEST(SolutionReport, ALargeObjectiveMakesNoMarginalZero) {
    for (const bool scaled : {false, true})
        for (const auto& [name, build] : large_objective_models) {
            SCOPED_TRACE(name + (scaled ? ", scaled" : ", unscaled"));
            Model model;
            model.options = {{"LSSCAL", scaled}, {"RTMAXV", 1e10}};
            const Formula y = model.add_variable(-10.0, 5.0, 10.0);
            const Formula z = model.add_variable();
            model.minimize(build(model, y, z));
            const Result result = solve(model);
            EXPECT_TRUE(is_optimal(model, result));
            if (model.objective_row >= 0) {
                EXPECT_EQ(result.rows.marginal.at(model.objective_row), -1.0);
            }
        }
}

// With LFNICR 2 the last model stops at its optimum for slow progress. At such a stop the zero test also grows with the
// objective, scaled or not, through the final objective tolerance RTDFMN: here it was above 1.
TEST(SolutionReport, AStopBesideALargeObjectiveKeepsTheMarginals) {
    Model model;
    model.options = {{"LSPRET", false}, {"LSPOST", false}, {"LFNICR", 2}};
    const Formula y = model.add_variable(-10.0, 5.0, 10.0);
    const Formula z = model.add_variable();
    model.minimize(large_objective_models.back().second(model, y, z));
    const Result result = solve(model);
    ASSERT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_FEASIBLE) << "the solve no longer stops short";
    ASSERT_NEAR(result[y], -1.5, 1e-6) << "the solve no longer stops at the optimum";
    EXPECT_NEAR(result.rows.marginal.at(0), 1.0, 1e-9);
    EXPECT_NEAR(result.variables.marginal.at(2), 1.0, 1e-9);
}

// RTREDG 1e-3 leaves x at its upper limit, a bound or a row, with a reduced gradient of the wrong sign, 1e-4, which the
// solver accepts as zero. RTREDG 1e-8 set before OUTPUT puts the optimality tolerance in force above RTREDG, as a large
// unscaled objective does, and so lowers the zero test of the marginals whose sign fits their limit, but not of this.
TEST(SolutionReport, ALowerZeroTestForFittingMarginalsLeavesAWrongSignZero) {
    for (const bool by_row : {false, true})
        for (const int direction : {XOI_MINIMIZE, XOI_MAXIMIZE}) {
            SCOPED_TRACE(testing::Message() << direction << (by_row ? " row" : " bound"));
            Model model;
            const Formula x = model.add_variable(0.0, 1.0, by_row ? 10.0 : 1.0);
            const Formula y = model.add_variable(-10.0, 0.0, 10.0);
            model.add_row(x + y <= 5.0);
            if (by_row) model.add_row(x <= 1.0);
            model.optimize(direction, -direction * (1e-4 * x + square(y - 1.0)));
            model.options_file = "SET RTREDG 1e-3\nINPUT\nOPTIMIZE\nSET RTREDG 1e-8\nOUTPUT\nEXIT";
            const Result result = solve(model);
            ASSERT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << result.log.text();
            const Solution_Arrays& limit = by_row ? result.rows : result.variables;
            const int item = by_row ? 1 : 0;
            ASSERT_EQ(limit.basis.at(item), XOI_BASIS_AT_UPPER) << "x no longer stays at its limit";
            ASSERT_EQ(limit.status.at(item), XOI_STATUS_NORMAL);
            // At its upper limit the marginal is at most 0 when minimizing, at least 0 when maximizing.
            EXPECT_LE(-direction * limit.marginal.at(item), 0.0);
        }
}

TEST(SolutionReport, KeepsRowValuesBelowTheFeasibilityTolerance) {
    Model model;
    const Formula x = model.add_variable(0.0, 6.4e-4, 1.0);
    model.add_row(x <= 1.0);
    model.add_row(1e-9 * x <= 1.0);
    Loaded_Model loaded(model);
    loaded.XMI.LJSTAT = State::optimal_vertex;
    loaded.XMI.LJPHAS = Phase::feasible;
    loaded.XMI.LSNODU = true;  // there is no basis to price with
    ASSERT_GT(loaded.XMI.RTNEW, 6.4e-4);
    OUTPUT(loaded.XMI);
    EXPECT_THAT(loaded.result().rows.value, ElementsAre(testing::DoubleNear(6.4e-4, 1e-15), 0.0));
}

// Unscaled, the smallest Newton tolerance grows with the largest row of the model, here to about 3.6e5. A row of
// ordinary size beside it is held to its own, and its value, the objective's too, is reported as it is.
TEST(SolutionReport, AHugeRowLeavesTheOthersTheirValues) {
    Model model;
    model.options = {{"LSSCAL", false}, {"RTMAXJ", 1e30}};
    const Formula x = model.add_variable(0.0, 1.0, 99999.0);
    model.add_row(1e20 * x >= 1.0);
    model.add_row(1e-6 * x <= 1.0);
    model.maximize(2.0 * x);
    const Result result = solve(model);
    ASSERT_EQ(result.model_status, XOI_MODEL_OPTIMAL) << result.log.text();
    EXPECT_THAT(result.rows.value, ElementsAre(DoubleEq(1e20 * 99999.0), DoubleEq(0.099999), DoubleEq(199998.0)));
}

TEST(SolutionReport, MarksTheRowsThatStayInfeasible) {
    Model model;
    const std::vector<Formula> x = model.add_variables(2, -2.0, 0.5, 2.0);
    model.add_row(square(x[0]) + square(x[1]) <= 100.0);
    model.add_row(300.0 * (x[0] + x[1]) + sin(x[0] - x[1]) >= 2000.0);
    model.minimize(x[0]);
    const Result result = solve(model);
    ASSERT_EQ(result.model_status, XOI_MODEL_LOCALLY_INFEASIBLE) << result.log.text();
    EXPECT_THAT(result.rows.status, ElementsAre(XOI_STATUS_NORMAL, XOI_STATUS_INFEASIBLE));
    EXPECT_NEAR(result.rows.value[1], 1200.0, 1e-6);
    EXPECT_THAT(result.variables.basis, Each(XOI_BASIS_AT_UPPER));
}

}  // namespace
}  // namespace xolner::test

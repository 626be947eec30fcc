/*
 * Checks solves that start from a given basis and receive tightened bounds as a list of updates
 * rather than as changes to the model. with_updates attaches the list and the basis setting that
 * goes with it. Some tests then inspect the loaded internal form through XMI, others look at
 * refusals, and DualSolve compares the result with a solve whose bounds were tightened beforehand.
 * Variables count from 0 in an update, but from 1 in XMI and in the messages expected here.
 */
#include <gmock/gmock.h>

#include "model/constraint_evaluation.hpp"
#include "model/sample_model.hpp"
#include "optimizer/main_loop.hpp"
#include "support/loaded_model.hpp"
#include "support/message_checks.hpp"
#include "support/solution_checks.hpp"

namespace xolner::test {
namespace {

using testing::DoubleNear;
using testing::Pointwise;

// The list and the setting belong together: updates without XOIDEF_INISTAT are refused with
// dual_needs_basis, as a test below checks.
Model with_updates(Model model, std::vector<Bound_Update> updates) {
    model.bound_updates = std::move(updates);
    model.set(XOIDEF_INISTAT, 1);
    return model;
}

TEST(DualOption, TheAddedRowsHoldAtTheStart) {
    // Both updates cut off the start (1, 2, 3): z = 3 lies above 1, and x = 1 lies below 2.5.
    Model model = with_updates(sample_model(), {{.variable = 2, .upper = 1.0}, {.variable = 0, .lower = 2.5}});
    model.values_include_linear_terms = model.values_for_all_rows = true;
    model.set(XOIDEF_DEBUGFV, -1);
    Loaded_Model loaded(model);
    auto& XMI = loaded.XMI;
    // Two updates take the four rows of the sample model to nine. Rows 5 to 8 must hold exactly
    // before anything is solved; row 9 is checked apart.
    ASSERT_EQ(XMI.LJNROW, 9);
    for (int row = 5; row <= 8; ++row) EXPECT_EQ(XMI.GRES(row), 0.0) << row;

    // The objective row is now an equation in Z, which FDEval knows nothing of.
    const double objective = std::exp(1.0) - 1.0;
    // Column 4, the first after the three variables, is Z. At the start the objective row has the
    // value e - 8 and the right-hand side -7, so Z = e - 1 closes it. Xonst3 must then run again
    // to bring GRES up to date.
    XMI.XSOL(4) = objective;
    Xonst3(XMI, /*full=*/true, 1, XMI.LJNROW);
    EXPECT_NEAR(XMI.GRES(4), 0.0, 1e-14);
    EXPECT_NEAR(XMI.GRES(9), 0.5 * objective + 0.5, 1e-14);
}

TEST(DualOption, ReportsUseTheCallersPositions) {
    Model model = with_updates(sample_model(), {{.variable = 0, .lower = 2.5}});
    model.after_fdeval = [](Evaluation_Call& call) {
        if (call.row == 3) call.jacobian[1] = std::nan("");
    };
    // The entry of y in row 3 is the fifth of the caller's matrix, after three entries of x and
    // that of y in row 1. The added rows must not shift this number.
    EXPECT_THAT(solve(model).error_reports,
                testing::ElementsAre(Error_Report{3, 2, 5, "Jacobian element returned as NaN"}));
}

TEST(DualOption, RefusesUpdatesThatMakeNoSense) {
    const Bound_Update sound{.variable = 0, .lower = 2.0};
    // The numbers are those quoted as P3 and P4. Four updates exceed the three variables, and this
    // is reported before the repetition. Variable 3 in the second update gives 2 and column 4. The
    // interval from 0 to 2 still contains the start y = 2, so it violates nothing.
    const struct {
        std::vector<Bound_Update> updates;
        Message message;
        int first = 0, second = 0;
    } cases[] = {
        {{sound, sound, sound, sound}, Message::dual_count_out_of_range, 4},
        {{sound, {.variable = 3, .lower = 9.0}}, Message::dual_column_out_of_range, 2, 4},
        {{sound, {.variable = 2, .upper = 1.0}, sound}, Message::dual_column_repeated, 1},
        {{{.variable = 1, .lower = 0.0, .upper = 2.0}}, Message::dual_bounds_not_violated, 2},
        {{{.variable = 1}}, Message::dual_bounds_not_violated, 2},
        {{{.variable = 1, .lower = infinity}}, Message::inconsistent_bounds},
    };
    for (const auto& bad : cases) {
        const Result result = solve(with_updates(sample_model(), bad.updates));
        EXPECT_EQ(result.code, XOI_ERROR_NO_OUTPUT);
        EXPECT_TRUE(is_logged(result.log, bad.message, {.P3 = bad.first, .P4 = bad.second}));
    }

    // First the update comes without the basis setting, then with it but without a direction to
    // optimize in.
    Model model = sample_model();
    model.bound_updates = {sound};
    EXPECT_TRUE(is_logged(solve(model).log, Message::dual_needs_basis));
    model = with_updates(sample_model(), {sound});
    model.direction = 0;
    EXPECT_TRUE(is_logged(solve(model).log, Message::dual_needs_objective));
}

TEST(DualOption, IsTurnedOffWithoutTheCallback) {
    Model model = sample_model();
    model.options = {{"LSDUAL", true}, {"LKNBND", 1}};
    EXPECT_EQ(Loaded_Model(model).XMI.LJNROW, 4);
}

/// The first update binds, the second variable ends on its other bound, and the third between its bounds.
Model warm_start_model(bool objective_variable, int direction) {
    Model model;
    const Formula x = model.add_variable(0.0, 1.0, 10.0);
    const Formula y = model.add_variable(-1.0, 2.0, 3.0);
    const Formula z = model.add_variable(-5.0, 0.0, 5.0);
    model.rows[model.add_row(x + y + square(z) <= 20.0)].status = 1;
    // The factor -direction turns the function to be maximized into the negative of the one to be
    // minimized, so both directions share their solution. At the start (1, 2, 0) the bracket is 0
    // + 25 + 0 + 2 + 6 = 33.
    const Formula objective = -direction * (square(x - 1.0) + square(y + 3.0) + square(z - x + 1.0) + 2.0 * x + 6.0);
    if (objective_variable) {
        // Starting at the objective's own value makes the defining row hold at the start. This
        // variable takes the status that the other branch gives to the objective row, so both
        // forms mark two items for two rows.
        const Formula value = model.add_variable(-infinity, objective(std::vector{1.0, 2.0, 0.0}));
        model.variables.back().status = 1;
        model.add_row(objective == value);
        model.optimize(direction, value);
    } else {
        model.optimize(direction, objective);
        model.rows.back().status = 1;
    }
    return with_updates(model,
                        {{.variable = 0, .lower = 3.0}, {.variable = 1, .upper = 1.0}, {.variable = 2, .lower = 0.5}});
}

Model tightened_directly(Model model) {
    // The exchange empties the list, so the returned model is solved without updates, while the
    // loop still owns the old entries.
    for (const Bound_Update& update : std::exchange(model.bound_updates, {})) {
        Variable& variable = model.variables[update.variable];
        variable.lower = std::max(variable.lower, update.lower);
        variable.upper = std::min(variable.upper, update.upper);
    }
    return model;
}

class DualSolve : public testing::TestWithParam<std::tuple<bool, int, bool>> {};

INSTANTIATE_TEST_SUITE_P(Objectives, DualSolve,
                         testing::Combine(testing::Bool(), testing::Values(XOI_MINIMIZE, XOI_MAXIMIZE),
                                          testing::Bool()));

TEST_P(DualSolve, AgreesWithBoundsTightenedDirectly) {
    const auto [objective_variable, direction, elaborate] = GetParam();
    Model model = warm_start_model(objective_variable, direction);
    model.options = {{"LSSCAL", elaborate}};
    if (elaborate) {
        model.values_include_linear_terms = model.values_for_all_rows = true;
        model.second_derivatives = Second_Derivatives::lagrangian;
        model.set(XOIDEF_DEBUGFV, 1);
        // The start 33 violates the bound 30 and the solution 20 does not, so this update ends
        // slack. Maximizing mirrors the signs, hence a lower bound of -30.
        const double loose = 30.0 * -direction;  // the objective goes from 33 to 20
        if (objective_variable && direction == XOI_MINIMIZE) {
            model.bound_updates.push_back({.variable = 3, .upper = loose});
        }
        if (objective_variable && direction == XOI_MAXIMIZE) {
            model.bound_updates.push_back({.variable = 3, .lower = loose});
        }
    }
    const Result dual = solve(model);
    const Result direct = solve(tightened_directly(model));
    ASSERT_TRUE(is_optimal(model, dual));
    ASSERT_TRUE(is_optimal(model, direct));
    // The solution is x = 3, y = -1 and z = x - 1 = 2, which gives 4 + 4 + 0 + 6 + 6 = 20.
    EXPECT_NEAR(dual.objective, -direction * 20.0, 1e-6);
    EXPECT_THAT(dual.variables.marginal, Pointwise(DoubleNear(1e-5), direct.variables.marginal));
    EXPECT_THAT(dual.rows.value, Pointwise(DoubleNear(1e-4), direct.rows.value));
    EXPECT_THAT(dual.rows.marginal, Pointwise(DoubleNear(1e-5), direct.rows.marginal));
}

TEST(DualOption, SmallMarginalsAtAVertexOutlastTheWideTolerance) {
    Model model;
    const Formula x = model.add_variable(0.0, 0.0, 10.0);
    const Formula y = model.add_variable(-infinity, 1.0);
    model.variables.back().status = 1;
    // The row is active at the start (0, 1) and again at the solution (3, 4). The factor 1000
    // shrinks its marginal to 0.001.
    model.add_row(1000.0 * (y - x) >= 1000.0);
    model.minimize(x + y);
    model.rows.back().status = 1;
    model = with_updates(model, {{.variable = 0, .lower = 3.0}});
    model.options = {{"LSSCAL", false}, {"LKDUMM", 1}};
    EXPECT_TRUE(is_optimal(model, solve(model)));
}

TEST(DualOption, BoundsThatCannotBeReachedAreInfeasible) {
    Model model = warm_start_model(/*objective_variable=*/false, XOI_MINIMIZE);
    // With x at least 5 and y at least -1 the row's function is at least 4, so it cannot meet 3.
    model.rows[0].rhs = 3.0;
    model.bound_updates = {{.variable = 0, .lower = 5.0}};
    const Result result = solve(model);
    EXPECT_EQ(result.model_status, XOI_MODEL_LOCALLY_INFEASIBLE) << result.log.text();
}

TEST(Dual_Option, TheWeightOfTheObjectiveIsNeverAFixedPivot) {
    // The free variable takes the objective's own row, which leaves Z with the weight as its only element.
    Model model;
    const Formula x = model.add_variable(0.0, 1.0, 9.0), y = model.add_variable(0.0, 1.0, 9.0);
    model.add_row(x * x + y * y <= 4.0);
    // The row above limits x * y to 2, so the two rows conflict whatever the update does.
    model.add_row(x * y >= 8.0);
    model.minimize(x + model.add_variable());
    model = with_updates(model, {{.variable = 0, .lower = 5.0}});
    Loaded_Model loaded(model);
    auto& XMI = loaded.XMI;
    Xolner(XMI);
    EXPECT_FALSE(XMI.failed());
    // If the objective's row LJOBJR is among these pivots, it must be paired with column LJOBJC.
    for (int step = XMI.LKNPRE + 1; step <= XMI.LKPPTR; ++step)
        EXPECT_FALSE(XMI.RNTO(step) == XMI.LJOBJR && XMI.CBTO(step) != XMI.LJOBJC);
}

}  // namespace
}  // namespace xolner::test

#include "model/derivative_debugger.hpp"

#include <gmock/gmock.h>

#include <cmath>

#include "model/sample_model.hpp"
#include "support/loaded_model.hpp"
#include "support/message_checks.hpp"

namespace xolner::test {
namespace {

using testing::ElementsAre;

/// Unscaled, so that the debugger moves the solver's own point.
Model debugged_model() {
    Model model = sample_model();
    model.base = 0;
    model.options = {{"LSSCAL", false}};
    model.set(XOIDEF_DEBUGFV, -1);
    return model;
}

void expect_point_unchanged(const Loaded_Model& loaded) {
    EXPECT_THAT(elements_of(loaded.XMI.XSOL), ElementsAre(1, 2, 3, 0, 0, 0, 0));
}

TEST(DerivativeDebugger, FindsEachKindOfFault) {
    // The faults are all in row 2, y^2 + y + z / 2, at y = 2.
    const struct {
        std::function<void(Evaluation_Call&)> spoil;
        int column, position;
        const char* text;
        bool includes_linear_terms = false;
    } cases[] = {
        {[](auto& c) { c.jacobian[1] = 5.25; }, 1, 4, "Derivative Error: Computed = 5.250000 and Approx = 5.000000"},
        {[](auto& c) { c.jacobian[1] = 1e15; }, 1, 4,
         "Constraint should depend on variable, but the derivative was not defined."},
        {[](auto& c) { c.jacobian[0] = 1.0; }, 0, -1, "Error: Derivative was defined, but should not exist."},
        {[](auto& c) { c.g += c.x[0]; }, 0, -1, "Error: Dependency exists, but was not defined in Jacobian."},
        {[](auto& c) { c.g += c.x[1] > 2.0 + 1e-8 ? 1.0 : 0.0; }, 1, 4, "The function is not continuous."},
        {[](auto& c) { c.g += std::max(0.0, c.x[1] - 2.0 - 1e-8); }, 1, 4, "The derivative is not continuous."},
        {[](auto& c) { c.jacobian[2] = 0.6; }, 2, 8,
         "Constraint linear, but derivative was not the linear coefficient.", true},
    };
    for (const auto& fault : cases) {
        for (const int error_limit : {1, 10}) {
            SCOPED_TRACE(fault.text);
            Model model = debugged_model();
            model.values_include_linear_terms = fault.includes_linear_terms;
            model.options.emplace_back("LFDERR", error_limit);
            model.after_fdeval = [&](Evaluation_Call& call) {
                if (call.row == 2) fault.spoil(call);
            };
            Loaded_Model loaded(model, /*may_be_refused=*/true);
            EXPECT_EQ(loaded.XMI.LJSTAT, State::function_errors);
            EXPECT_THAT(loaded.result().error_reports,
                        ElementsAre(Error_Report{2, fault.column, fault.position, fault.text}));
            EXPECT_EQ(times_logged(loaded.log(), Message::debugger_message_limit), error_limit == 1);
            expect_point_unchanged(loaded);
        }
    }
}

TEST(DerivativeDebugger, AnUndeclaredZeroIsOnlyAWarning) {
    Model model = debugged_model();
    model.after_fdeval = [](Evaluation_Call& call) {
        if (call.row == 2) call.jacobian[0] = 0.0;
    };
    Loaded_Model loaded(model);
    EXPECT_THAT(loaded.result().error_reports,
                ElementsAre(Error_Report{2, 0, -1, "Warning: Derivative was defined as zero, but should not exist."}));
    EXPECT_EQ(loaded.XMI.LKDEBG, 0);
}

TEST(DerivativeDebugger, LeavesTheSolversRandomNumbers) {
    // The perturbations of a degenerate vertex come from the same sequence as the check's random moves, and a checked
    // solve must take the steps of an unchecked one.
    Model model = debugged_model();
    Loaded_Model checked(model);
    model.set(XOIDEF_DEBUGFV, 0);
    Loaded_Model unchecked(model);
    ASSERT_TRUE(checked.log().contains("Calling the Function and Derivative Debugger."));
    EXPECT_EQ(checked.XMI.Random_Seed, unchecked.XMI.Random_Seed);
}

TEST(DerivativeDebugger, StaysWithinTheBoundsAndAcceptsSmoothRows) {
    Model model = debugged_model();
    model.options.emplace_back("LMDEBG", 1);
    model.variables[0].upper = 1.0;
    model.variables[1].lower = model.variables[1].upper = 2.0;
    model.after_fdeval = [](Evaluation_Call& call) { EXPECT_TRUE(call.x[0] <= 1.0 && call.x[1] == 2.0); };
    Loaded_Model loaded(model);
    EXPECT_THAT(loaded.result().error_reports, testing::IsEmpty());
}

TEST(DerivativeDebugger, ExtraTestsFindAKinkBesideThePoint) {
    Model model = debugged_model();
    model.rows[2].function += abs(Formula::variable(1) - 2.0 + 4e-8) * 3.0;
    EXPECT_THAT(Loaded_Model(model).result().error_reports, testing::IsEmpty());

    model.options.emplace_back("LMDEBG", 1);
    EXPECT_THAT(Loaded_Model(model, /*may_be_refused=*/true).result().error_reports,
                ElementsAre(Error_Report{2, 1, 4, "The derivative is not continuous."}));
}

TEST(DerivativeDebugger, FindsAKinkInsideTheStep) {
    // The difference lies between the derivatives at the two ends of the step, 2 and 8, but the row is not smooth.
    Model model = debugged_model();
    model.rows[2].function += abs(Formula::variable(1) - 2.0 - 1e-8) * 3.0;
    EXPECT_THAT(Loaded_Model(model, /*may_be_refused=*/true).result().error_reports,
                ElementsAre(Error_Report{2, 1, 4, "The derivative is not continuous."}));
}

TEST(DerivativeDebugger, JudgesALargeDerivativeByItsSize) {
    // At x = ln(63.58)/20 the derivative of -exp(20x) is -1271.6, and a forward difference misses it by about 2e-4:
    // more than the test allows for a derivative of size 1, but a small part of this one.
    const double start = std::log(63.58) / 20.0;
    const struct {
        double spoilt_by;
        bool reported;
    } cases[] = {{0.0, false}, {0.5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoilt_by);
        Model model;
        const Formula x = model.add_variable(0.0, start, 1.0);
        const Formula y = model.add_variable(-10.0, 0.0, 10.0);
        model.add_row(y - exp(20.0 * x) >= -1000.0);
        model.minimize(x - y);
        model.options = {{"LSSCAL", false}};
        model.set(XOIDEF_DEBUGFV, -1);
        model.after_fdeval = [&](Evaluation_Call& call) {
            if (call.row == 1 && call.mode == 2) call.jacobian[0] += c.spoilt_by;
        };
        Loaded_Model loaded(model, /*may_be_refused=*/true);
        ASSERT_TRUE(loaded.log().contains("Calling the Function and Derivative Debugger."));
        EXPECT_EQ(loaded.result().error_reports.size(), c.reported ? 1u : 0u);
        EXPECT_EQ(loaded.XMI.LJSTAT == State::function_errors, c.reported);
        EXPECT_EQ(loaded.log().contains("A larger RTMXJ2 widens the test."), c.reported);
    }
}

/// Debugs one row of x (from `start`, bounded by `lower` and `upper`) and y, with the derivative by x right and then
/// off by `error`: only the wrong one may be reported.
template <class Make_Row>
void expect_only_the_wrong_derivative_reported(double lower, double start, double upper, double error,
                                               Make_Row make_row) {
    for (const double spoilt_by : {0.0, error}) {
        SCOPED_TRACE(spoilt_by);
        const bool reported = spoilt_by != 0.0;
        Model model;
        const Formula x = model.add_variable(lower, start, upper);
        const Formula y = model.add_variable(-10.0, 0.0, 10.0);
        model.add_row(make_row(x, y));
        model.minimize(x + y);
        model.options = {{"LSSCAL", false}};
        model.set(XOIDEF_DEBUGFV, -1);
        model.after_fdeval = [&](Evaluation_Call& call) {
            if (call.row == 1 && call.mode == 2) call.jacobian[0] += spoilt_by;
        };
        Loaded_Model loaded(model, /*may_be_refused=*/true);
        ASSERT_TRUE(loaded.log().contains("Calling the Function and Derivative Debugger."));
        EXPECT_EQ(loaded.result().error_reports.size(), reported ? 1u : 0u);
        EXPECT_EQ(loaded.XMI.LJSTAT == State::function_errors, reported);
    }
}

TEST(DerivativeDebugger, AllowsForTheRoundingOfALargeValue) {
    // The row's value is about 1e10 and its derivative about 1. Both values of the difference are rounded to units of
    // 1.9e-6, which the step of 1.49e-8 turns into errors of a hundred or so in the quotient of a correct derivative.
    expect_only_the_wrong_derivative_reported(
        0.0, 1.0, 10.0, 1000.0, [](const Formula& x, const Formula& y) { return 1e10 * exp(1e-10 * x) + y >= 0.0; });
}

TEST(DerivativeDebugger, AllowsForTheLongerStepOfALargeVariable) {
    // At x = 1000.0005 the step is 1.49e-5, and a curvature of 24 makes the difference miss the derivative 0.012 by
    // 1.8e-4: more than the test allows for a variable of size 1, but a small part of the step.
    expect_only_the_wrong_derivative_reported(0.0, 1000.0005, 2000.0, 1.0, [](const Formula& x, const Formula& y) {
        return 12.0 * square(x - 1000.0) + y >= -1.0;
    });
}

TEST(DerivativeDebugger, AcceptsADifferenceBetweenTheDerivativesAtTheEndsOfItsStep) {
    // At x = 1e-20, its lower bound, the derivative of x log x is -45, and the step of 1.49e-8 gives a difference of
    // -18, which lies between it and -17, the derivative at the other end. One off by 100 lies outside.
    expect_only_the_wrong_derivative_reported(
        1e-20, 1e-20, 10.0, 100.0, [](const Formula& x, const Formula& y) { return x * log(x) + y >= -1.0; });
}

TEST(DerivativeDebugger, AllowsForTheRoundingOfAValueComputedAsTheRowLessItsLinearTerms) {
    // FDEval computes the nonlinear part x^2 / 3 as the whole row less its linear terms, which changes in its last
    // places as the undeclared y and z move. A dependency on w of one part in a million is still found.
    const struct {
        double weight_of_w;
        bool reported;
    } cases[] = {{0.0, false}, {1e-6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight_of_w);
        Model model;
        const Formula x = model.add_variable(0.0, 1.3, 10.0);
        const Formula y = model.add_variable(-10.0, 1.0, 10.0);
        const Formula z = model.add_variable(-10.0, 1.0, 10.0);
        const Formula w = model.add_variable(-10.0, 0.7, 10.0);
        model.add_row(square(x) / 3.0 + 1000.1 * y - 999.9 * z >= -1.0);
        model.minimize(x + y + z + w);
        model.options = {{"LSSCAL", false}};
        model.set(XOIDEF_DEBUGFV, -1);
        model.after_fdeval = [&](Evaluation_Call& call) {
            if (call.row != 1 || call.mode != 1) return;
            const double linear_terms = 1000.1 * call.x[1] - 999.9 * call.x[2];
            const double row = call.g + linear_terms;
            call.g = row - linear_terms + c.weight_of_w * call.x[3];
        };
        Loaded_Model loaded(model, /*may_be_refused=*/true);
        ASSERT_TRUE(loaded.log().contains("Calling the Function and Derivative Debugger."));
        if (c.reported) {
            EXPECT_THAT(
                loaded.result().error_reports,
                ElementsAre(Error_Report{1, 4, 0, "Error: Dependency exists, but was not defined in Jacobian."}));
        } else {
            EXPECT_THAT(loaded.result().error_reports, testing::IsEmpty());
        }
        EXPECT_EQ(loaded.XMI.LJSTAT == State::function_errors, c.reported);
    }
}

TEST(DerivativeDebugger, AnEvaluationErrorAtAnyCallEndsOnlyTheDebugger) {
    Model model = debugged_model();
    model.options.emplace_back("LMDEBG", 1);
    constexpr int calls_before_debugger = 6;
    const int calls = Loaded_Model(model).result().calls.at(Callback::fdeval);
    for (int failing = calls_before_debugger + 1; failing <= calls; ++failing) {
        model.after_fdeval = [failing, count = 0](Evaluation_Call& call) mutable {
            call.error_count += ++count == failing;
        };
        Loaded_Model loaded(model);
        EXPECT_EQ(loaded.result().calls.at(Callback::fdeval), failing);
        EXPECT_TRUE(is_logged(loaded.log(), Message::debugger_fdeval_error));
        expect_point_unchanged(loaded);
    }
}

}  // namespace
}  // namespace xolner::test

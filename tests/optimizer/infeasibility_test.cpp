// When a point may be called infeasible: only where no small move reduces the violation of all rows, whatever the
// optimality tolerance, and never where the rows hold in the caller's units.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "model/model_measures.hpp"
#include "model/sample_model.hpp"
#include "optimizer/final_status.hpp"
#include "support/classic_problems.hpp"
#include "support/loaded_model.hpp"
#include "support/solution_checks.hpp"

namespace xolner::test {
namespace {

/// The sum of the violations of the rows at a point, in the caller's units.
double total_violation(const Model& model, const std::vector<double>& point) {
    double sum = 0.0;
    for (const Row& row : model.rows) {
        const double value = row.function(point);
        if (row.type == XOI_ROW_EQUAL) sum += std::abs(value - row.rhs);
        if (row.type == XOI_ROW_LESS) sum += std::max(value - row.rhs, 0.0);
        if (row.type == XOI_ROW_GREATER) sum += std::max(row.rhs - value, 0.0);
    }
    return sum;
}

// x <= 1 leaves the first row short by 2 - 10 y, and the second row keeps y at z, which is at most 0.01. While the
// second row holds, the first misses by at least 1.9; letting the second go instead costs only y - z: the least sum of
// the violations is 0.19, at y = 0.2. The rows are linear, so the model is proven infeasible there, and only there.
// From the starts at which the second row holds, the search for a feasible point relaxes only the first.
TEST(Infeasibility, IsCalledOnlyWhereViolatingAnotherRowWouldNotPay) {
    for (const double start : {0.0, 0.01, 0.1}) {
        Model model;
        const Formula x = model.add_variable(0.0, 1.0, 1.0);
        const Formula y = model.add_variable(-infinity, start);
        const Formula z = model.add_variable(-0.01, std::min(start, 0.01), 0.01);
        model.add_row(x + 10.0 * y == 3.0);
        model.add_row(y - z == 0.0);
        model.minimize(square(x - y) + z);
        const Result result = solve(model);
        EXPECT_EQ(result.model_status, XOI_MODEL_INFEASIBLE);
        EXPECT_NEAR(total_violation(model, result.variables.value), 0.19, 1e-6) << result.log.text();
    }
}

/// A rocket's ascent to the greatest height, by the trapezoidal rule on `intervals` steps of a length that is itself a
/// variable: a chain of rows, each of which shares its variables with the next.
Model rocket_ascent(int intervals) {
    Model model;
    std::vector<Formula> height, speed, mass, thrust;
    for (int i = 0; i <= intervals; ++i) {
        const double t = static_cast<double>(i) / intervals;
        const bool first = i == 0;
        height.push_back(model.add_variable(1.0, 1.0, first ? 1.0 : infinity));
        speed.push_back(model.add_variable(0.0, first ? 0.0 : t * (1.0 - t), first ? 0.0 : infinity));
        const bool last = i == intervals;
        mass.push_back(model.add_variable(first ? 1.0 : 0.6, 1.0 - 0.4 * t, last ? 0.6 : 1.0));
        thrust.push_back(model.add_variable(0.0, 1.75, 3.5));
    }
    const Formula step = model.add_variable(0.0, 1.0 / intervals);
    const auto acceleration = [&](int i) {
        const Formula drag = 310.0 * square(speed[i]) * exp(-500.0 * (height[i] - 1.0));
        return (thrust[i] - drag) / mass[i] - 1.0 / square(height[i]);
    };
    for (int i = 1; i <= intervals; ++i) {
        model.add_row(height[i] - height[i - 1] - 0.5 * step * (speed[i] + speed[i - 1]) == 0.0);
        model.add_row(speed[i] - speed[i - 1] - 0.5 * step * (acceleration(i) + acceleration(i - 1)) == 0.0);
        model.add_row(mass[i] - mass[i - 1] + step * (thrust[i] + thrust[i - 1]) == 0.0);
    }
    model.maximize(height[intervals]);
    return model;
}

// With the triangular crash the first phase drives the length of the steps to its bound 0, where the rows no longer
// depend on the thrust: holding all rows but one, the violation cannot fall, but letting the rows of the speed go
// pays. From there the search for a feasible point has many fixed slacks to take out of the basis, one search at a
// time, without a change in the sum of infeasibilities; that is no stall.
TEST(Infeasibility, IsNotCalledForAChainModelStartedWithTheTriangularCrash) {
    for (const int intervals : {150, 400}) {
        Model model = rocket_ascent(intervals);
        model.options = {{"LSTCRS", true}};
        const Result result = solve(model);
        EXPECT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << intervals << " intervals";
        EXPECT_NEAR(result.objective, 1.0128, 1e-4) << intervals << " intervals";
    }
}

// When the tightening of the first phase gives up, the search for a feasible point starts again. The slacks of the
// relaxed rows take up the Newton corrections there unseen by the tests of a step, and the point that the tightening
// reached had their violations grown: by 3% in the caller's units with 200 intervals, and with 50, where the search
// for a feasible point hands 65 relaxed rows to the first phase, from 0.25 to 544 in scaled units, from where the
// solve met a derivative beyond RTMAXJ. The search must start again where the tightening began, or nearer to
// feasibility, and take its first step from there with the derivatives of that point, not with those of the point that
// the tightening left.
TEST(Infeasibility, AFailedTighteningHandsOnNoMoreInfeasiblePointThanItWasGiven) {
    const auto same_point = [](const std::vector<double>& a, const double* b) {
        for (std::size_t j = 0; j < a.size(); ++j) {
            if (std::abs(a[j] - b[j]) > 1e-12 * (1.0 + std::abs(a[j]))) return false;
        }
        return true;
    };
    for (const int intervals : {50, 200}) {
        Model model = rocket_ascent(intervals);
        model.options = {{"LSTCRS", true}};
        struct Report_Seen {
            bool relaxed;  // in the first phase, or with rows relaxed
            double violation;
        };
        std::vector<Report_Seen> reports;
        std::vector<double> derivatives_at;  // the point of the last evaluation of derivatives
        std::vector<double> restart;         // where the search started again, until a trial point leaves it
        int steps_with_other_derivatives = 0;
        int point = 0;               // counts the points of the calls
        int derivatives_point = -1;  // the one of the last evaluation of derivatives
        model.on_progress = [&](const Progress_Call& call) {
            const bool relaxed = call.integers[1] != static_cast<int>(Phase::newton) || call.integers[2] > 0;
            if (!relaxed && !reports.empty() && reports.back().relaxed) restart = call.x;
            reports.push_back({relaxed, total_violation(model, call.x)});
            return 0;
        };
        model.after_fdeval = [&](Evaluation_Call& call) {
            if (call.new_point != 0) ++point;
            if ((call.mode & XOI_EVALUATE_DERIVATIVES) != 0) {
                if (derivatives_point != point) derivatives_at.assign(call.x, call.x + call.n);
                derivatives_point = point;
            } else if (!restart.empty() && !same_point(restart, call.x)) {
                if (derivatives_at.empty() || !same_point(restart, derivatives_at.data())) {
                    ++steps_with_other_derivatives;
                }
                restart.clear();
            }
        };
        const Result result = solve(model);
        EXPECT_EQ(steps_with_other_derivatives, 0) << intervals << " intervals";
        // A search for a feasible point starts again where a report without relaxed rows follows one with them. The
        // violations in the caller's units may differ by rounding there, from a point evaluated anew.
        int restarts = 0;
        for (std::size_t k = 1; k < reports.size(); ++k) {
            if (!reports[k - 1].relaxed || reports[k].relaxed) continue;
            ++restarts;
            EXPECT_LE(reports[k].violation, reports[k - 1].violation * (1.0 + 1e-9))
                << intervals << " intervals, report " << k;
        }
        EXPECT_GT(restarts, 0) << intervals << " intervals";
        EXPECT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << intervals << " intervals";
        EXPECT_NEAR(result.objective, 1.0128, 1e-4) << intervals << " intervals";
    }
}

// A tolerance on the reduced gradient that is loosened to end the optimization sooner must not end the search for a
// feasible point there: each of these models has a feasible optimum.
TEST(Infeasibility, ALooseOptimalityToleranceLeavesNoFeasibleModelInfeasible) {
    for (const double tolerance : {1e-3, 0.1, 1.0}) {
        for (Classic_Problem& problem : classic_problems()) {
            problem.model.options = {{"RTREDG", tolerance}};
            const Result result = solve(problem.model);
            EXPECT_NE(result.model_status, XOI_MODEL_INFEASIBLE) << problem.name << " with RTREDG " << tolerance;
            EXPECT_NE(result.model_status, XOI_MODEL_LOCALLY_INFEASIBLE)
                << problem.name << " with RTREDG " << tolerance << '\n'
                << result.log.text();
        }
    }
}

/// The steepest fall of the caller's violation at the point, per unit move of one variable within its bounds, with the
/// move counted in the variable's own size, at least 1.
double steepest_fall(const Model& model, std::vector<double> point) {
    const double here = total_violation(model, point);
    double steepest = 0.0;
    for (std::size_t j = 0; j < point.size(); ++j) {
        const double size = std::max(std::abs(point[j]), 1.0);
        const double h = 1e-7 * size;
        const double value = point[j];
        for (const double side : {-1.0, 1.0}) {
            const double moved = value + side * h;
            if (moved < model.variables[j].lower || moved > model.variables[j].upper) continue;
            point[j] = moved;
            steepest = std::max(steepest, (here - total_violation(model, point)) / h * size);
            point[j] = value;
        }
    }
    return steepest;
}

// A row such as x^7 <= -1, scaled where x is 2, weighs its miss by a factor of 1/512 in the sum of infeasibilities. Far
// from that point its gradient is small, and with it the sum and its reduced gradient: below the default RTREDG at
// x = 0.058, where the sum still falls by 2.6e-7 of itself for a unit move of x, and all the way to x = -1. Such a
// point is no stationary point of the violation. The search goes on, and where it stops short it says so; a verdict of
// infeasibility comes only where the violation's fall is below a ten-millionth of itself, which near x = 0 it is. The
// same holds for w^7 >= 1 beside a row that holds, from a feasible start that the search for an optimum leaves (at
// w = -0.129 the fall was 3.2e-5 of the violation), and does not keep a model infeasible whose least violation is
// small: a disc that misses the half-plane x + y >= t, both scaled and unscaled.
TEST(Infeasibility, IsCalledOnlyWhereTheViolationFallsByNoMoreThanASmallShareOfItself) {
    struct Case {
        std::string name;
        Model model;
        double least_violation = 0.0;  // for a model that is infeasible
    };
    std::vector<Case> cases;
    {
        Model model;
        const Formula x = model.add_variable(-infinity, 2.0);
        model.add_row(pow(x, 7.0) <= -1.0);
        model.minimize(x);
        cases.push_back({"x^7 <= -1 from x = 2", model});
    }
    {
        Model model;
        model.options = {{"RTMAXV", 1e5}, {"RTMAXJ", 1e30}};
        const Formula x = model.add_variable(0.0, 1.0, 99999.0);
        const Formula w = model.add_variable(-infinity, 2.0);
        model.add_row(2.0 * pow(x, 6.0) >= 1.0);
        model.add_row(pow(w, 7.0) >= 1.0);
        model.maximize(2.0 * x - square(w - 20.0));
        cases.push_back({"w^7 >= 1 beside 2 x^6 >= 1", model});
    }
    {
        // Once x is on its bound, the violation falls by 1e-6 for a unit move of y, all the way down to y = 0: a slope
        // that does not vanish. Weighed as scaling leaves the row, the sum is 2e-3 and y's reduced gradient 1.6e-8,
        // below the default RTREDG, though it is 8e-6 of the sum. The least violation is 1 + 0.5^7.
        Model model;
        const Formula x = model.add_variable(0.5, 2.0, 2.0);
        const Formula y = model.add_variable(0.0, 10.0, 10.0);
        const Formula z = model.add_variable(0.0, 0.5, 1.0);
        model.add_row(pow(x, 7.0) + 1e-6 * y <= -1.0);
        model.add_row(1e3 * y + z <= 1e5);
        model.minimize(x);
        cases.push_back({"x^7 + 1e-6 y <= -1 from y at its bound", model, 1.0 + std::pow(0.5, 7.0)});
    }
    for (const double t : {2.0, 1.42}) {
        for (const bool scaled : {true, false}) {
            Model model;
            model.options = {{"LSSCAL", scaled}};
            const Formula x = model.add_variable();
            const Formula y = model.add_variable();
            model.add_row(square(x) + square(y) <= 1.0);
            model.add_row(x + y >= t);
            model.minimize(square(x - 2.0 * y));
            const std::string name = "disc and x + y >= " + std::to_string(t) + (scaled ? "" : ", unscaled");
            cases.push_back({name, model, t - std::sqrt(2.0)});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = solve(c.model);
        const std::vector<double>& point = result.variables.value;
        const double violation = total_violation(c.model, point);
        if (result.model_status == XOI_MODEL_LOCALLY_INFEASIBLE) {
            EXPECT_LE(steepest_fall(c.model, point), 1e-7 * violation) << result.log.text();
        }
        if (c.least_violation > 0.0) {
            EXPECT_EQ(result.model_status, XOI_MODEL_LOCALLY_INFEASIBLE) << result.log.text();
            EXPECT_NEAR(violation, c.least_violation, 1e-6);
        }
    }
}

// The first row cannot hold, as x + y <= 2: it misses by 2 c in the caller's units, and by about 1 once scaling has
// made its coefficients of the order of 1. Only where 2 c is below RTNWTR is the point one that satisfies the rows:
// the solve stops there without a verdict, at a feasible point.
TEST(Infeasibility, IsNeverCalledWhereTheRowsHoldInTheCallersUnits) {
    const struct {
        double coefficient;
        int model_status, solver_status;
    } cases[] = {
        {1e-7, XOI_MODEL_INTERMEDIATE_FEASIBLE, XOI_SOLVER_TERMINATED},
        {1e-3, XOI_MODEL_LOCALLY_INFEASIBLE, XOI_SOLVER_NORMAL},
    };
    for (const auto& expected : cases) {
        Model model;
        const Formula x = model.add_variable(0.0, 0.5, 1.0);
        const Formula y = model.add_variable(0.0, 0.5, 1.0);
        model.add_row(expected.coefficient * (x + y) == 4.0 * expected.coefficient);
        model.add_row(x * y <= 0.5);
        model.minimize(square(x - y));
        const Result result = solve(model);
        SCOPED_TRACE(result.log.text());
        EXPECT_EQ(result.model_status, expected.model_status) << expected.coefficient;
        EXPECT_EQ(result.solver_status, expected.solver_status) << expected.coefficient;
        const bool holds = total_violation(model, result.variables.value) <= 6.37e-7;
        EXPECT_EQ(holds, expected.model_status == XOI_MODEL_INTERMEDIATE_FEASIBLE) << expected.coefficient;
        // A row that holds is not marked infeasible.
        EXPECT_EQ(result.rows.status.at(0) == XOI_STATUS_INFEASIBLE, !holds) << expected.coefficient;
    }
}

struct Valley {
    Model model;
    Formula x, y;
};

struct Valley_Case {
    double coefficient;
    bool scaling;
    int model_status;  // expected
};

/// c (1e4 (y - x^2)^2 + (1 - x)^2) <= 0, from (-1.2, 1) or another start in [-2, 2]^2.
Valley valley(double coefficient, double x0 = -1.2, double y0 = 1.0) {
    Valley valley;
    valley.x = valley.model.add_variable(-2.0, x0, 2.0);
    valley.y = valley.model.add_variable(-2.0, y0, 2.0);
    const Formula& x = valley.x;
    valley.model.add_row(coefficient * (1e4 * square(valley.y - square(x)) + square(1.0 - x)) <= 0.0);
    return valley;
}

// The row holds only at (1, 1), at the end of a curved valley, and with few iterations allowed without a significant
// change the search for a feasible point stops there slowly, before it has reached it. Where c makes the miss smaller
// than RTNWTR in the caller's units (c = 1e-7 scaled; c = 1 unscaled, where the miss is below RTNWTR but above the
// solver's tolerance), the point is feasible for the caller, and the ending says so; the solver status still says that
// the solve was cut short.
TEST(Infeasibility, IsNotSaidOfAStoppedSearchWhereTheRowsHoldInTheCallersUnits) {
    const Valley_Case cases[] = {
        {1e-7, true, XOI_MODEL_INTERMEDIATE_FEASIBLE},
        {1.0, false, XOI_MODEL_INTERMEDIATE_FEASIBLE},
        {1.0, true, XOI_MODEL_INTERMEDIATE_INFEASIBLE},
    };
    for (const auto& expected : cases) {
        auto [model, x, y] = valley(expected.coefficient);
        model.minimize(x + y);
        model.options = {{"LFNICR", 2}, {"RTOBJL", 1e-5}, {"LSSCAL", expected.scaling}};
        const Result result = solve(model);
        SCOPED_TRACE(result.log.text());
        SCOPED_TRACE(expected.coefficient);
        ASSERT_NE(result.log.text().find("Infeasible solution. Convergence too slow."), std::string::npos);
        EXPECT_EQ(result.model_status, expected.model_status);
        EXPECT_EQ(result.solver_status, XOI_SOLVER_TERMINATED);
        const bool holds = total_violation(model, result.variables.value) <= 6.37e-7;
        EXPECT_EQ(holds, expected.model_status == XOI_MODEL_INTERMEDIATE_FEASIBLE);
        EXPECT_EQ(result.rows.status.at(0) == XOI_STATUS_INFEASIBLE, !holds);
    }
}

// The same valley, stopped by the iteration limit in the search for a feasible point, beside a row that holds with its
// slack in the basis. Where c makes the miss smaller than RTNWTR in the caller's units, the point is feasible for the
// caller, and the statuses say so; where it does not, they say that it is infeasible. Either way the limit is the
// solver status, and the next OPTIMIZE goes on from the point as it was left, to the end of a solve without the stop.
// Five iterations stop in phase 1; one stops the Newton phase after the presolve, before it has tested the point,
// which holds from a start near (1, 1).
TEST(Infeasibility, IsNotSaidOfASearchStoppedOnALimitWhereTheRowsHoldInTheCallersUnits) {
    const struct {
        double coefficient;
        bool scaling;
        double x0, y0;
        int limit;
        int model_status;  // expected
    } cases[] = {
        {1e-7, true, -1.2, 1.0, 5, XOI_MODEL_INTERMEDIATE_FEASIBLE},
        {1e-7, false, -1.2, 1.0, 5, XOI_MODEL_INTERMEDIATE_FEASIBLE},
        {1e-3, true, -1.2, 1.0, 5, XOI_MODEL_INTERMEDIATE_INFEASIBLE},
        {1e-3, true, 0.99, 0.98, 1, XOI_MODEL_INTERMEDIATE_FEASIBLE},
        {1e-3, false, 0.99, 0.98, 1, XOI_MODEL_INTERMEDIATE_FEASIBLE},
        {1e-7, true, -1.2, 1.0, 1, XOI_MODEL_INTERMEDIATE_INFEASIBLE},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.coefficient);
        SCOPED_TRACE(expected.scaling);
        SCOPED_TRACE(expected.limit);
        auto [model, x, y] = valley(expected.coefficient, expected.x0, expected.y0);
        model.add_row(x * y + y >= -10.0);
        model.minimize(x + y);
        model.options = {{"LSSCAL", expected.scaling}};
        const Result plain = solve(model);
        model.options_file = "LFITER " + std::to_string(expected.limit) +
                             "\nINPUT\nOPTIMIZE\nOUTPUT\nSET LFITER 1000\nOPTIMIZE\nOUTPUT\nEXIT\n";
        const Result stopped = solve(model);
        SCOPED_TRACE(stopped.log.text());
        ASSERT_EQ(stopped.reports.size(), 2u);
        const Report& first = stopped.reports.front();
        EXPECT_EQ(first.model_status, expected.model_status);
        EXPECT_EQ(first.solver_status, XOI_SOLVER_ITERATION_LIMIT);
        EXPECT_EQ(first.iterations, expected.limit);
        const bool holds = total_violation(model, first.variables.value) <= 6.37e-7;
        EXPECT_EQ(holds, expected.model_status == XOI_MODEL_INTERMEDIATE_FEASIBLE);
        EXPECT_EQ(first.rows.status.at(0) == XOI_STATUS_INFEASIBLE, !holds);
        const Report& resumed = stopped.reports.back();
        EXPECT_EQ(resumed.model_status, plain.model_status);
        EXPECT_EQ(resumed.iterations, plain.iterations);
        EXPECT_EQ(resumed.objective, plain.objective);
    }
}

// A residual is judged in the caller's units, so that a row's scale factor cannot hide it; one that is not a number
// does not hold.
TEST(Infeasibility, ARowHoldsForTheCallerOnlyWithinTheToleranceInItsOwnUnits) {
    Loaded_Model loaded(sample_model());
    auto& XMI = loaded.XMI;
    XMI.LSSCAL = true;
    XMI.LKPPTR = 0;
    for (int position = 1; position <= XMI.LJNROW; ++position) XMI.RNTO(position) = position;
    const struct {
        double residual, scale;
        bool holds;
    } cases[] = {
        {1e-7, 1.0, true},
        {1e-7, 100.0, false},
        {1e-5, 0.01, true},
        {std::nan(""), 1.0, false},
    };
    for (const auto& c : cases) {
        XMI.GRES.fill(0.0);
        XMI.CSCL.fill(1.0);
        XMI.GRES(2) = c.residual;
        XMI.CSCL(XMI.LJNSTR + 2) = c.scale;
        EXPECT_EQ(is_feasible_for_caller(XMI, 1e-6), c.holds) << c.residual << " scaled by " << c.scale;
    }
}

}  // namespace
}  // namespace xolner::test

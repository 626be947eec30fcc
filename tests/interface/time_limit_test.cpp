// The time limit against a slow FDEval: the solve makes no call once the limit has passed, ends with the time-limit
// status at a point whose rows were all evaluated, and a later OPTIMIZE goes on from there to the optimum.
//
// The clock of these solves is the test's own: it stands still while the library computes, and each call of FDEval
// moves it on by the cost of a call. So the limit falls at a chosen call, and nothing depends on the machine's speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "interface/solve_driver.hpp"
#include "messages/wall_clock.hpp"
#include "support/model_caller.hpp"
#include "support/scratch_file.hpp"
#include "support/solution_checks.hpp"

namespace xolner::test {
namespace {

constexpr int ticks_per_second = 10'000;

struct Slow_Clock {
    static inline long long now = 0;  // in ticks
    static Clock_Reading read() { return {static_cast<int>(now), ticks_per_second, INT_MAX}; }
};

/// Half the rows a band, 4 x(i+1) - x(i) - x(i+2) + 0.1 x(i+1)^3 = 1, and half a chain, z(i+1) = 1 + 0.5 sin(z(i)) from
/// a fixed z(0), which the presolve solves row by row. The objective is a sum of squares of the band's variables. The
/// rows of the band may be multiplied by a `factor`: with 1e-7 they hold in the caller's units from the start, and only
/// the chain misses until the presolve has solved it.
Model banded_model(int rows, double factor = 1.0) {
    Model model;
    const int band = rows / 2;
    const std::vector<Formula> x = model.add_variables(band + 2, -10.0, 0.0, 10.0);
    const std::vector<Formula> z = model.add_variables(rows - band + 1, -10.0, 0.0, 10.0);
    model.variables[band + 2].lower = model.variables[band + 2].upper = model.variables[band + 2].start = 0.5;
    Formula objective;
    for (int j = 0; j < band + 2; ++j) objective = objective + square(x[j] - (0.3 + 0.2 * std::sin(0.01 * j)));
    for (int i = 0; i < band; ++i) {
        const Formula stencil = 4.0 * x[i + 1] - x[i] - x[i + 2] + 0.1 * x[i + 1] * x[i + 1] * x[i + 1];
        model.add_row(factor == 1.0 ? stencil == 1.0 : factor * stencil == factor);
    }
    for (int i = 0; i < rows - band; ++i) model.add_row(z[i + 1] - 0.5 * sin(z[i]) == 1.0);
    model.minimize(objective);
    return model;
}

/// Where a call of FDEval was made, as the record tells it.
struct Call_Mark {
    int passes;        // over ranges of rows so far
    bool derivatives;  // the call asks for derivatives
    bool first_basis;  // the first basis has been started
    int iteration;
    Phase phase;
};

struct Slow_Solve {
    Result result;
    long long calls = 0;              // of FDEval in all
    long long calls_after_limit = 0;  // that began after the first limit had passed, while it was in force
    std::vector<Call_Mark> marks;     // of each call
    std::vector<double> shown;        // the point that Progress was shown last
};

/// Runs `program` with calls of FDEval that cost `cost` seconds each, and a limit of `limit` seconds until the program
/// changes it. Progress asks for a stop once it is shown iteration `stop_at` or a later one.
Slow_Solve run_slowly(Model model, const std::string& program, double limit, double cost, int stop_at = INT_MAX) {
    const long long cost_ticks = std::llround(cost * ticks_per_second);
    model.set(XOIDEF_RESLIM, limit);
    model.options_file = program;

    Slow_Solve solve;
    Xolner_Model_Information* record = nullptr;
    model.after_fdeval = [&](Evaluation_Call&) {
        ++solve.calls;
        const bool limited = record->RVTIME == limit;
        if (limited && static_cast<double>(Slow_Clock::now) / ticks_per_second > limit) ++solve.calls_after_limit;
        const Xolner_Model_Information& XMI = *record;
        solve.marks.push_back({XMI.Range_Evaluations, XMI.Derivative_Mode, XMI.LSIBAS, XMI.LKITER, XMI.LJPHAS});
        Slow_Clock::now += cost_ticks;
    };
    model.on_progress = [&](const Progress_Call& call) {
        solve.shown = call.x;
        return call.integers.at(0) >= stop_at ? 1 : 0;
    };
    Model_Caller caller(model);
    Solve_Driver driver(caller.control);
    if (driver.set_up()) {
        record = &driver.record();
        record->read_clock = Slow_Clock::read;
        Slow_Clock::now = 0;
        Xoclst(*record);
        driver.run();
    }
    caller.result.code = driver.finish();
    solve.result = std::move(caller.result);
    return solve;
}

/// Solves with calls of FDEval that cost `cost` seconds each and a limit of `limit` seconds, and then optimizes again
/// without the limit: in the same solve, or in a second one that restarts from the first one's save file.
Slow_Solve solve_slowly(Model model, double limit, double cost, bool through_save = false) {
    const std::string unlimited = "SET RVTIME 1e9\nOPTIMIZE\nOUTPUT\nEXIT\n";
    if (!through_save) return run_slowly(model, "INPUT\nOPTIMIZE\nOUTPUT\n" + unlimited, limit, cost);

    const Scratch_File save_file("");
    model.save_file = save_file.name;
    Slow_Solve solve = run_slowly(model, "INPUT\nOPTIMIZE\nOUTPUT\nSAVE\nEXIT\n", limit, cost);
    Slow_Solve restarted = run_slowly(model, "RESTART\n" + unlimited, limit, cost);
    solve.result.reports.insert(solve.result.reports.end(), restarted.result.reports.begin(),
                                restarted.result.reports.end());
    static_cast<Report&>(solve.result) = restarted.result;
    solve.result.log = restarted.result.log;
    return solve;
}

/// The reported rows are those of the reported point, or not known at all when the limit passed before the start
/// had been evaluated. The value of a row within the working tolerance of a bound is reported at the bound.
testing::AssertionResult rows_belong_to_point(const Model& model, const Report& report) {
    constexpr double working_tolerance = 1e-3;
    const std::vector<double>& rows = report.rows.value;
    if (rows.size() != model.rows.size()) return testing::AssertionFailure() << "no rows reported";
    if (std::isnan(rows.front())) {
        for (const double value : rows) {
            if (!std::isnan(value)) return testing::AssertionFailure() << "some rows of the start are known";
        }
        return testing::AssertionSuccess();
    }
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const double value = model.rows[row].function(report.variables.value);
        const double tolerance = model.rows[row].type == XOI_ROW_FREE ? 1e-9 : working_tolerance;
        if (!(std::abs(value - rows[row]) <= tolerance * std::max(1.0, std::abs(value)))) {
            return testing::AssertionFailure() << "row " << row << " is " << value << ", reported " << rows[row];
        }
    }
    return testing::AssertionSuccess();
}

// The limit falls in the middle of each stage in turn. At most three calls may begin after it: before phase 2 the
// ending evaluates the rows of the post-triangular variables, here the objective alone.
TEST(TimeLimit, EndsBetweenTwoCallsAtACompletePointAndGoesOnFromThere) {
    const struct {
        const char* stage;
        bool (*test)(const Call_Mark&, int iterations);  // `iterations` of the solve without a limit
    } stages[] = {
        {"INPUT, the values", [](const Call_Mark& call, int) { return call.passes == 1 && !call.derivatives; }},
        {"INPUT, the derivatives",
         [](const Call_Mark& call, int) { return call.passes == 2 && call.derivatives && !call.first_basis; }},
        {"the presolve", [](const Call_Mark& call, int) { return call.first_basis && call.iteration == 0; }},
        {"phase 0", [](const Call_Mark& call, int) { return call.phase == Phase::newton && call.iteration >= 2; }},
        {"the main loop", [](const Call_Mark& call, int) { return call.phase == Phase::feasible; }},
        {"the last iteration and the tightening",
         [](const Call_Mark& call, int iterations) {
             return call.phase == Phase::feasible && call.iteration >= iterations - 1;
         }},
    };
    const struct {
        int rows;
        double cost;
        bool through_save;  // the solve that goes on is a RESTART of the one that stopped
    } models[] = {{10, 0.01, true}, {200, 0.01, false}, {2000, 0.05, false}};

    for (const auto& [rows, cost, through_save] : models) {
        const Model model = banded_model(rows);
        const Slow_Solve straight = solve_slowly(model, 1e8, cost);
        ASSERT_TRUE(is_optimal(model, straight.result)) << straight.result.log.text();
        for (const auto& [stage, test] : stages) {
            SCOPED_TRACE(std::to_string(rows) + " rows, " + stage);
            std::vector<long long> calls;
            for (std::size_t call = 0; call < straight.marks.size(); ++call) {
                if (test(straight.marks[call], straight.result.iterations)) calls.push_back(call + 1);
            }
            ASSERT_FALSE(calls.empty());
            const long long middle = calls[calls.size() / 2];
            const double limit = (static_cast<double>(middle) - 0.5) * cost;

            const Slow_Solve stopped = solve_slowly(model, limit, cost, through_save);
            const Result& result = stopped.result;
            EXPECT_LE(stopped.calls_after_limit, 3) << result.log.text();
            ASSERT_EQ(result.reports.size(), 2u) << result.log.text();
            const Report& first = result.reports.front();
            EXPECT_EQ(first.solver_status, XOI_SOLVER_TIME_LIMIT);
            EXPECT_TRUE(rows_belong_to_point(model, first));
            EXPECT_TRUE(is_optimal(model, result)) << result.log.text();
            EXPECT_NEAR(result.objective, straight.result.objective, 1e-7 * std::abs(straight.result.objective));
        }
    }
}

// Phase 1 evaluates the rows of the post-triangular variables at its ending. When the limit falls in the last call
// before a test of the limits there, that ending completes the point that the last step reached, which Progress has
// been shown, and does not go back to the point before the step. Not tested: a limit in the first iteration of
// phase 1, which goes back to the point before the last step of phase 0.
TEST(TimeLimit, InPhaseOneEndsAtThePointOfTheLastStep) {
    Model model = banded_model(20);
    Formula squares;
    for (int j = 0; j < 5; ++j) squares = squares + square(Formula::variable(j));
    model.add_row(squares >= 1e6);  // out of reach within the bounds, so the solve ends in phase 1
    constexpr double cost = 0.01;
    const std::string program = "INPUT\nOPTIMIZE\nOUTPUT\nEXIT\n";
    const Slow_Solve straight = run_slowly(model, program, 1e8, cost);
    int first_iteration = -1;                                               // of phase 1
    for (std::size_t call = 0; call + 1 < straight.marks.size(); ++call) {  // after the last call it ends as it would
        const Call_Mark& mark = straight.marks[call];
        if (mark.phase != Phase::infeasible) continue;
        if (first_iteration < 0) first_iteration = mark.iteration;
        if (mark.iteration == first_iteration) continue;
        SCOPED_TRACE("limit in call " + std::to_string(call + 1));
        const Slow_Solve stopped = run_slowly(model, program, (static_cast<double>(call) + 0.5) * cost, cost);
        ASSERT_EQ(stopped.result.reports.size(), 1u) << stopped.result.log.text();
        const Report& report = stopped.result.reports.front();
        EXPECT_EQ(report.solver_status, XOI_SOLVER_TIME_LIMIT);
        EXPECT_EQ(report.variables.value, stopped.shown);
    }
    EXPECT_GT(first_iteration, 0);
}

// The time limit in the search for a feasible point, at a point that satisfies the rows to RTNWTR in the caller's
// units: 1e-7 (1e4 (y - x^2)^2 + (1 - x)^2) <= 0 holds only at (1, 1), at the end of a curved valley, which phase 1
// follows within that tolerance. Wherever the limit falls there, between two steps or within one, the solve ends at
// the call in which the time ran out, with no further pass over the rows to judge the point, which the time limit
// would not cut short: the residuals kept judge it. Not tested: the first two iterations that call themselves phase 1,
// which lose the feasibility that the solver's tolerance first granted and go back to phase 0.
TEST(TimeLimit, InPhaseOneEndsWithoutAnotherPassOverTheRows) {
    Model model;
    const Formula x = model.add_variable(-2.0, -1.2, 2.0);
    const Formula y = model.add_variable(-2.0, 1.0, 2.0);
    model.add_row(1e-7 * (1e4 * square(y - square(x)) + square(1.0 - x)) <= 0.0);
    model.add_row(x * y + y >= -10.0);
    model.minimize(x + y);
    constexpr double cost = 0.01;
    constexpr double tolerance = 6.37e-7;  // RTNWTR
    const std::string program = "INPUT\nOPTIMIZE\nOUTPUT\nEXIT\n";
    const Slow_Solve straight = run_slowly(model, program, 1e8, cost);
    int first_iteration = -1;  // of phase 1
    int stops = 0;
    for (std::size_t call = 0; call + 1 < straight.marks.size(); ++call) {
        const Call_Mark& mark = straight.marks[call];
        if (mark.phase != Phase::infeasible) continue;
        if (first_iteration < 0) first_iteration = mark.iteration;
        if (mark.iteration <= first_iteration + 1) continue;
        SCOPED_TRACE("limit in call " + std::to_string(call + 1));
        const Slow_Solve stopped = run_slowly(model, program, (static_cast<double>(call) + 0.5) * cost, cost);
        ASSERT_EQ(stopped.result.reports.size(), 1u) << stopped.result.log.text();
        const Report& report = stopped.result.reports.front();
        ASSERT_LE(std::max(model.rows[0].function(report.variables.value), 0.0), tolerance);
        // The call in which the time ran out is the last: one more pass over the rows would add a call of each. The
        // residuals kept tell that the point holds.
        EXPECT_EQ(stopped.calls, static_cast<long long>(call + 1)) << stopped.result.log.text();
        EXPECT_EQ(report.model_status, XOI_MODEL_INTERMEDIATE_FEASIBLE) << stopped.result.log.text();
        EXPECT_EQ(report.solver_status, XOI_SOLVER_TIME_LIMIT);
        ++stops;
    }
    EXPECT_GT(stops, 0);
}

/// The largest miss of a row or bound of the model at the point reported, in the caller's units.
double largest_miss(const Model& model, const Report& report) {
    const std::vector<double>& x = report.variables.value;
    double miss = 0.0;
    for (std::size_t j = 0; j < model.variables.size(); ++j) {
        miss = std::max({miss, model.variables[j].lower - x[j], x[j] - model.variables[j].upper});
    }
    for (const Row& row : model.rows) {
        const double value = row.function(x);
        if (row.type == XOI_ROW_EQUAL) miss = std::max(miss, std::abs(value - row.rhs));
        if (row.type == XOI_ROW_LESS) miss = std::max(miss, value - row.rhs);
        if (row.type == XOI_ROW_GREATER) miss = std::max(miss, row.rhs - value);
    }
    return miss;
}

/// c (1e4 (y - x^2)^2 + (1 - x)^2) <= 0, which holds only at (1, 1) at the end of a curved valley, beside a row that
/// holds with its slack in the basis; with c = 1e-7 phase 1 follows the valley within RTNWTR in the caller's units.
Model valley_model(double coefficient, double x0, double y0) {
    Model model;
    const Formula x = model.add_variable(-2.0, x0, 2.0);
    const Formula y = model.add_variable(-2.0, y0, 2.0);
    model.add_row(coefficient * (1e4 * square(y - square(x)) + square(1.0 - x)) <= 0.0);
    model.add_row(x * y + y >= -10.0);
    model.minimize(x + y);
    return model;
}

enum class Stop { iteration_limit, time_limit, caller };

// A stop on a limit or at the caller's request, in each phase: the model status is 7 exactly where the point reported
// satisfies every row and bound to RTNWTR in the caller's units, else 6, and the solver status says which stop it
// was. A stop on the time limit makes no call of FDEval after the one in which the time ran out, so its point is
// judged from the residuals kept. The stops are tried at every iteration, or every call, of the phase; each row of the
// table must meet points that hold and points that miss, as its fixture gives them.
TEST(StopStatus, IsFeasibleExactlyWhereThePointHoldsInTheCallersUnits) {
    constexpr double tolerance = 6.37e-7;  // RTNWTR
    constexpr double cost = 0.01;
    const std::string program = "INPUT\nOPTIMIZE\nOUTPUT\nEXIT\n";
    const struct {
        const char* fixture;
        Model model;
        Phase phase;
        Stop stop;
        bool holds, misses;  // both kinds of point are met
        int completing_calls =
            0;  // at most, after the limit: the post-triangular rows, which stops before phase 2 complete
    } cases[] = {
        {"valley near (1, 1)", valley_model(1e-3, 0.99, 0.98), Phase::newton, Stop::iteration_limit, true, false},
        {"valley", valley_model(1e-7, -1.2, 1.0), Phase::newton, Stop::iteration_limit, false, true},
        {"band", banded_model(10, 1e-7), Phase::newton, Stop::time_limit, true, true, 1},
        {"valley near (1, 1)", valley_model(1e-3, 0.99, 0.98), Phase::newton, Stop::caller, true, false},
        {"valley", valley_model(1e-7, -1.2, 1.0), Phase::newton, Stop::caller, false, true},
        {"valley", valley_model(1e-3, -1.2, 1.0), Phase::infeasible, Stop::iteration_limit, true, true},
        {"valley", valley_model(1e-3, -1.2, 1.0), Phase::infeasible, Stop::time_limit, true, true},
        {"valley", valley_model(1e-3, -1.2, 1.0), Phase::infeasible, Stop::caller, true, true},
        {"crossing", crossing_model(), Phase::feasible, Stop::iteration_limit, true, true},
        {"crossing", crossing_model(), Phase::feasible, Stop::time_limit, true, true},
        {"crossing", crossing_model(), Phase::feasible, Stop::caller, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ", phase " + std::to_string(static_cast<int>(c.phase)) + ", stop " +
                     std::to_string(static_cast<int>(c.stop)));
        const Slow_Solve straight = run_slowly(c.model, program, 1e8, cost);
        // Where to stop: at each iteration of the phase, or in the first, the middle and the last call of each, between
        // two steps and within one, but not in the last call of the solve. The first two iterations of the search for a
        // feasible point, the presolve and the scaling, may make no call. The calls of INPUT are left out: a stop
        // there has not evaluated the start, and says nothing of it.
        std::set<long long> places;
        if (c.phase == Phase::newton && c.stop != Stop::time_limit) places = {0, 1};
        std::map<int, std::vector<long long>> calls_of_iteration;
        for (std::size_t call = 0; call + 1 < straight.marks.size(); ++call) {
            const Call_Mark& mark = straight.marks[call];
            if (mark.phase != c.phase || !mark.first_basis) continue;
            if (c.stop != Stop::time_limit) places.insert(mark.iteration);
            calls_of_iteration[mark.iteration].push_back(static_cast<long long>(call));
        }
        if (c.stop == Stop::time_limit) {
            for (const auto& [iteration, calls] : calls_of_iteration) {
                places.insert(calls.front());
                places.insert(calls[calls.size() / 2]);
                places.insert(calls.back());
            }
        }
        ASSERT_FALSE(places.empty()) << straight.result.log.text();
        int holding = 0, missing = 0;
        for (const long long place : places) {
            SCOPED_TRACE("at " + std::to_string(place));
            Slow_Solve stopped;
            int solver_status = XOI_SOLVER_ITERATION_LIMIT;
            switch (c.stop) {
                case Stop::iteration_limit:
                    stopped = run_slowly(c.model, "LFITER " + std::to_string(place) + "\n" + program, 1e8, cost);
                    break;
                case Stop::time_limit:
                    stopped = run_slowly(c.model, program, (static_cast<double>(place) + 0.5) * cost, cost);
                    solver_status = XOI_SOLVER_TIME_LIMIT;
                    // One more pass over the rows would add a call of each.
                    EXPECT_LE(stopped.calls, place + 1 + c.completing_calls);
                    break;
                case Stop::caller:
                    stopped = run_slowly(c.model, program, 1e8, cost, static_cast<int>(place));
                    solver_status = XOI_SOLVER_USER_INTERRUPT;
                    break;
            }
            ASSERT_EQ(stopped.result.reports.size(), 1u) << stopped.result.log.text();
            const Report& report = stopped.result.reports.front();
            if (report.solver_status != solver_status) continue;  // the solve ended by its own rules first
            const double miss = largest_miss(c.model, report);
            const bool holds = miss <= tolerance;
            // A stop on the time limit in the search for an optimum (which a limit set in the last call of phase 1 may
            // already meet), just after a move that left the residuals out of date, cannot tell that its point holds:
            // it may say 6 where the point holds, never 7 where it misses.
            const bool unknown =
                c.stop == Stop::time_limit && holds && report.model_status == XOI_MODEL_INTERMEDIATE_INFEASIBLE;
            if (unknown) continue;
            (holds ? holding : missing) += 1;
            EXPECT_EQ(report.model_status, holds ? XOI_MODEL_INTERMEDIATE_FEASIBLE : XOI_MODEL_INTERMEDIATE_INFEASIBLE)
                << "miss " << miss << "\n"
                << stopped.result.log.text();
        }
        EXPECT_EQ(holding > 0, c.holds);
        EXPECT_EQ(missing > 0, c.misses);
    }
}

}  // namespace
}  // namespace xolner::test

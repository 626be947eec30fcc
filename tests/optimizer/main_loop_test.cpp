#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "basis/basis_solves.hpp"
#include "basis/factorization_driver.hpp"
#include "interface/final_status.hpp"
#include "messages/wall_clock.hpp"
#include "model/variables.hpp"
#include "optimizer/final_status.hpp"
#include "optimizer/main_loop.hpp"
#include "support/classic_problems.hpp"
#include "support/loaded_model.hpp"
#include "support/scratch_file.hpp"
#include "support/solution_checks.hpp"
#include "support/varied_problems.hpp"

namespace xolner::test {
namespace {

testing::AssertionResult is_solved(const Classic_Problem& problem, const Result& result) {
    testing::AssertionResult optimal = is_optimal(problem.model, result);
    if (!optimal) return optimal << "\nin " << problem.name;
    if (std::abs(result.objective - problem.optimum) <= 1e-6 * std::max(1.0, std::abs(problem.optimum))) return optimal;
    return testing::AssertionFailure() << problem.name << " ended at " << result.objective << '\n' << result.log.text();
}

/// Replaces the objective row by an equation that defines an objective variable.
void use_objective_variable(Model& model) {
    const Formula objective = model.add_variable();
    Row& row = model.rows[model.objective_row];
    row.function -= objective;
    row.type = XOI_ROW_EQUAL;
    model.objective_row = -1;
    model.objective_variable = objective.index();
}

struct Setting {
    const char* name;
    void (*apply)(Model&);
};

class ClassicProblems : public testing::TestWithParam<Setting> {};

TEST_P(ClassicProblems, ReachTheirPublishedOptima) {
    for (Classic_Problem& problem : classic_problems()) {
        GetParam().apply(problem.model);
        EXPECT_TRUE(is_solved(problem, solve(problem.model)));
    }
}

const Setting settings[] = {
    {"FirstDerivatives", [](Model&) {}},
    {"Lagrangian", [](Model& model) { model.second_derivatives = Second_Derivatives::lagrangian; }},
    {"Directional", [](Model& model) { model.second_derivatives = Second_Derivatives::directional; }},
    {"ObjectiveVariable", use_objective_variable},
    {"Unscaled",
     [](Model& model) {
         model.options = {{"LSSCAL", false}};
     }},
    {"NoSlp",
     [](Model& model) {
         model.options = {{"LSESLP", false}};
     }},
    {"SelfTests",
     [](Model& model) {
         model.options = {{"LSTSLU", true}, {"LSTSRI", true}, {"LSTSUP", true}};
     }},
    {"ScaledAfterInput",
     [](Model& model) { model.options_file = "LSSCAL F\nINPUT\nSET LSSCAL T\nOPTIMIZE\nOUTPUT\nEXIT\n"; }},
    {"FewSuperbasicsInTheHessian",
     [](Model& model) {
         model.second_derivatives = Second_Derivatives::both;
         model.options = {{"LFNSUP", 5}};
     }},
};
INSTANTIATE_TEST_SUITE_P(, ClassicProblems, testing::ValuesIn(settings),
                         [](const auto& test_info) { return test_info.param.name; });

TEST(MainLoop, TheClassicProblemsPassThroughEveryMode) {
    std::set<int> phases;
    std::string log;
    for (Classic_Problem& problem : classic_problems()) {
        problem.model.second_derivatives = Second_Derivatives::lagrangian;
        problem.model.options = {{"LOSTAT", 1}};
        problem.model.on_progress = [&phases](const Progress_Call& call) {
            phases.insert(call.integers[1]);
            return 0;
        };
        log += solve(problem.model).log.text();
    }
    for (const char* mode : {" - SLP\n", " - Steepest Descend\n", " - Quasi Newton\n", " - SQP\n"}) {
        EXPECT_NE(log.find(mode), std::string::npos) << mode;
    }
    EXPECT_TRUE(phases.contains(0)) << "no iteration of the feasibility phase";
}

TEST(MainLoop, ResumesAfterAStopAtAnyIteration) {
    for (const char* name : {"hs64", "hs113"}) {
        Classic_Problem problem = classic_problem(name);
        problem.model.second_derivatives = Second_Derivatives::lagrangian;
        const Scratch_File save_file("");
        problem.model.save_file = save_file.name;
        const int iterations = solve(problem.model).iterations;

        for (int limit = 0; limit < iterations - 1; ++limit) {
            SCOPED_TRACE(limit);
            problem.model.options_file = "LFITER " + std::to_string(limit) +
                                         "\nINPUT\nOPTIMIZE\nOUTPUT\nSAVE\nSET LFITER 1000\nOPTIMIZE\nOUTPUT\nEXIT\n";
            const Result resumed = solve(problem.model);
            ASSERT_EQ(resumed.reports.size(), 2u) << resumed.log.text();
            EXPECT_EQ(resumed.reports.front().solver_status, XOI_SOLVER_ITERATION_LIMIT);
            EXPECT_TRUE(is_solved(problem, resumed));

            problem.model.options_file = "RESTART\nSET LFITER 1000\nOPTIMIZE\nOUTPUT\nEXIT\n";
            EXPECT_TRUE(is_solved(problem, solve(problem.model)));
        }
    }
}

/// A chain of unit links that hangs between two hooks. With 50 links and second derivatives the tightening loses
/// feasibility on the way, and the solve goes back to the feasibility phase.
Classic_Problem hanging_chain(int links) {
    Model model;
    const double angle = std::acos(-1.0) / links, radius = 0.5 / std::sin(angle / 2);
    std::vector<Formula> x, y;
    for (int k = 0; k <= links; ++k) {
        const double across = -radius * std::cos(k * angle), down = -radius * std::sin(k * angle);
        const bool hook = k == 0 || k == links;
        x.push_back(hook ? model.add_variable(across, across, across) : model.add_variable(-infinity, across));
        y.push_back(hook ? model.add_variable(down, down, down) : model.add_variable(-infinity, down));
    }
    Formula height;
    for (int k = 0; k < links; ++k) model.add_row(square(x[k + 1] - x[k]) + square(y[k + 1] - y[k]) == 1.0);
    for (int k = 0; k <= links; ++k) height += y[k] / static_cast<double>(links);
    model.minimize(height);
    model.second_derivatives = Second_Derivatives::lagrangian;
    return {"chain", model, 0.0};
}

/// The objective at a point, from the model's formulas.
double objective_at(const Model& model, const std::vector<double>& x) {
    if (model.objective_variable >= 0) return x[model.objective_variable];
    const Row& row = model.rows[model.objective_row];
    return row.function.evaluate(x, 0).value - row.rhs;
}

// A stop at any call of Progress is reported as the caller's, with the objective of the point reached, and the next
// OPTIMIZE goes on to the optimum that the solve reaches without the stop.
TEST(MainLoop, GoesOnAfterAStopAtAnyProgressCall) {
    std::vector<Classic_Problem> problems = {hanging_chain(50), classic_problem("hs7"), classic_problem("hs113")};
    for (const Classic_Problem& varied : varied_problems()) {
        if (varied.name == "staged" || varied.name == "square") problems.push_back(varied);
    }
    for (Classic_Problem& problem : problems) {
        Model& model = problem.model;
        std::vector<bool> in_feasibility_phase;
        model.on_progress = [&in_feasibility_phase](const Progress_Call& call) {
            in_feasibility_phase.push_back(call.integers[1] == 0);
            return 0;
        };
        const Result plain = solve(model);
        // The chain is here for its return to the feasibility phase, and is stopped only in that phase.
        const bool every_call = problem.name != "chain";
        ASSERT_TRUE(every_call || plain.log.contains("Return to phase 0")) << plain.log.text();
        const int calls = plain.calls.at(Callback::progress);

        model.options_file = "INPUT\nOPTIMIZE\nOUTPUT\nOPTIMIZE\nOUTPUT\nEXIT\n";
        for (int stop = 1; stop <= calls; ++stop) {
            if (!every_call && !in_feasibility_phase[stop - 1]) continue;
            SCOPED_TRACE(testing::Message() << problem.name << ", stopped at call " << stop << " of " << calls);
            int call = 0;
            model.on_progress = [&call, stop](const Progress_Call&) { return ++call == stop; };
            const Result result = solve(model);
            if (!result.log.contains("User Interrupt")) {  // the solve was over
                EXPECT_EQ(result.reports.size(), 1u);
                continue;
            }
            ASSERT_EQ(result.reports.size(), 2u) << result.log.text();
            const Report& stopped = result.reports.front();
            EXPECT_EQ(stopped.solver_status, XOI_SOLVER_USER_INTERRUPT) << result.log.text();
            EXPECT_TRUE(stopped.model_status == XOI_MODEL_INTERMEDIATE_FEASIBLE ||
                        stopped.model_status == XOI_MODEL_INTERMEDIATE_INFEASIBLE);
            if (model.direction != 0) {
                const double own = objective_at(model, stopped.variables.value);
                EXPECT_NEAR(stopped.objective, own, 1e-7 * std::max(1.0, std::abs(own))) << result.log.text();
            }
            const Report& resumed = result.reports.back();
            EXPECT_EQ(resumed.model_status, plain.model_status) << result.log.text();
            EXPECT_EQ(resumed.solver_status, plain.solver_status);
            EXPECT_NEAR(resumed.objective, plain.objective, 1e-6 * std::max(1.0, std::abs(plain.objective)));
        }
    }
}

TEST(MainLoop, EachEndingHasItsOwnStatus) {
    struct Case {
        const char* text;
        int model_status;
        int solver_status;
        void (*build)(Model&, const Formula& x, const Formula& y);
    };
    const Case cases[] = {
        {"Unbounded solution", XOI_MODEL_UNBOUNDED, XOI_SOLVER_NORMAL,
         [](Model& model, const Formula& x, const Formula& y) {
             model.add_row(x - sqrt(y) >= 0.0);
             model.maximize(x + 2.0 * y);
         }},
        {"Infeasible solution", XOI_MODEL_LOCALLY_INFEASIBLE, XOI_SOLVER_NORMAL,
         [](Model& model, const Formula& x, const Formula& y) {
             model.add_row(square(x) + square(y) <= 1.0);
             model.add_row(x + y >= 3.0);
             model.minimize(x - y);
         }},
        {"User Interrupt", XOI_MODEL_INTERMEDIATE_FEASIBLE, XOI_SOLVER_USER_INTERRUPT,
         [](Model& model, const Formula& x, const Formula& y) {
             model.minimize(100.0 * square(y - square(x)) + square(5.0 - x));
             model.on_progress = [](const Progress_Call& call) { return call.integers[0] >= 6; };
         }},
        {"time limit", XOI_MODEL_INTERMEDIATE_FEASIBLE, XOI_SOLVER_TIME_LIMIT,
         [](Model& model, const Formula& x, const Formula& y) {
             model.minimize(100.0 * square(y - square(x)) + square(5.0 - x));
             model.options_file = "LFITER 6\nINPUT\nOPTIMIZE\nSET LFITER 100\nSET RVTIME -1\nOPTIMIZE\nOUTPUT\nEXIT\n";
         }},
        {"limit", XOI_MODEL_INTERMEDIATE_INFEASIBLE, XOI_SOLVER_ITERATION_LIMIT,  // not solved without a single step
         [](Model& model, const Formula& x, const Formula& y) {
             model.add_row(square(x) == 9.0);
             model.add_row(x * y == 12.0);
             model.set(XOIDEF_SQUARE, 2);
             model.set(XOIDEF_ITLIM, 0);
         }},
        {"A derivative is too large", XOI_MODEL_INTERMEDIATE_FEASIBLE, XOI_SOLVER_TERMINATED,  // at a feasible point
         [](Model& model, const Formula& x, const Formula& y) {
             model.add_row(exp(y) - x == 0.0);
             model.maximize(2.0 * y);  // a row: the derivatives of an objective variable may be large
             model.options = {{"RTMAXJ", 1e4}};
         }},
        {"rror", XOI_MODEL_INTERMEDIATE_FEASIBLE, XOI_SOLVER_EVALUATION_LIMIT,  // the errors come at trial points
         [](Model& model, const Formula& x, const Formula& y) {
             model.minimize(square(x - 9.0) + square(y - 9.0));
             model.after_fdeval = [](Evaluation_Call& call) { call.error_count += call.x[0] > 3.0; };
         }},
    };
    for (const Case& expected : cases) {
        Model model;
        const Formula x = model.add_variable(0.0, 2.0);
        const Formula y = model.add_variable(0.5, 1.0);
        expected.build(model, x, y);
        const Result result = solve(model);
        SCOPED_TRACE(result.log.text());
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.model_status, expected.model_status);
        EXPECT_EQ(result.solver_status, expected.solver_status);
        EXPECT_TRUE(result.log.contains(expected.text)) << expected.text;
        if (expected.model_status == XOI_MODEL_INTERMEDIATE_FEASIBLE) {
            EXPECT_TRUE(is_feasible(model, result, 1e-5));
        }
        if (expected.model_status == XOI_MODEL_UNBOUNDED) {
            ASSERT_FALSE(result.error_reports.empty());
            EXPECT_GT(result.error_reports.back().column + result.error_reports.back().row, 0);
        }
    }
}

/// x = y = 400 satisfies the first two rows, and the slack of the third is then beyond 1e5.
Formula add_rows_with_a_post_triangular_slack(Model& m, double start) {
    const Formula x = m.add_variable(-infinity, start), y = m.add_variable(-infinity, start);
    m.add_row(x * y == 160000.0);
    m.add_row(x - y == 0.0);
    m.add_row(square(x) <= 1e6);
    m.options.push_back({"LSSCAL", false});
    return x;
}

// RTMAXV holds the variables, not the rows: a side of a row without a bound has no limit at all, in the presolve, in
// the phases and in the report. Each model is satisfied, or optimal, only with a slack far beyond 1e5.
TEST(MainLoop, ARowHasNoLimitOnASideWithoutABound) {
    struct Case {
        const char* name;
        Formula (*build)(Model&);  // returns a quantity whose value at the solution is known
        double value;
    };
    const Case cases[] = {
        {"the only variable of a pre-triangular inequality is its slack",
         [](Model& m) {
             const Formula x = m.add_variable(-infinity, 400.0);
             m.add_row(x == 400.0);
             m.add_row(square(x) <= 1e6);
             return x;
         },
         400.0},
        {"a post-triangular slack at a point that satisfies the other rows",
         [](Model& m) { return add_rows_with_a_post_triangular_slack(m, 400.0); }, 400.0},
        {"a post-triangular slack before the other rows hold",
         [](Model& m) { return add_rows_with_a_post_triangular_slack(m, 300.0); }, 400.0},
        {"a slack grows while every variable is boxed",
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 1.0, 1000.0), y = m.add_variable(0.0, 1.0, 1000.0);
             m.add_row(x * y >= 0.5);
             m.maximize(x + y);
             return x + y;
         },
         2000.0},
        {"an inequality far from its bound, with a free variable",
         [](Model& m) {
             const Formula x = m.add_variable(-infinity, 400.0), y = m.add_variable();
             m.add_row(x == 400.0);
             m.add_row(square(x) + y >= 1.0);  // satisfied with a slack of -16e4 at the start
             m.minimize(square(y - 2.0));
             return y;
         },
         2.0},
        {"a free row that is not the objective",
         [](Model& m) {
             const Formula x = m.add_variable(-infinity, 400.0), y = m.add_variable();
             m.add_row(x == 400.0);
             m.add_row(free_row(square(x) - y));
             m.minimize(square(y - 2.0));
             return y;
         },
         2.0},
    };
    for (const Case& c : cases) {
        for (const bool presolved : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (presolved ? "" : ", without the presolve"));
            Model model;
            model.options = {{"RTMAXV", 1e5}, {"LSPRET", presolved}, {"LSPOST", presolved}};
            const Formula watched = c.build(model);
            const Result result = solve(model);
            EXPECT_EQ(result.code, 0);
            EXPECT_TRUE(result.model_status == XOI_MODEL_OPTIMAL || result.model_status == XOI_MODEL_LOCALLY_OPTIMAL)
                << result.model_status << result.log.text();
            EXPECT_EQ(result.solver_status, XOI_SOLVER_NORMAL);
            EXPECT_NEAR(result[watched], c.value, 1e-5);
            // The check also compares the row values reported with those of the point.
            EXPECT_TRUE(is_feasible(model, result));
        }
    }
}

// Without a limit on the row, what reaches infinity is the free variable that the row lets grow.
TEST(MainLoop, AModelUnboundedThroughAnInequalityIsUnbounded) {
    for (const bool presolved : {true, false}) {
        SCOPED_TRACE(presolved ? "with the presolve" : "without the presolve");
        Model model;
        model.options = {{"RTMAXV", 1e5}, {"LSPRET", presolved}, {"LSPOST", presolved}};
        const Formula x = model.add_variable(-infinity, 400.0), y = model.add_variable();
        model.add_row(x == 400.0);
        model.add_row(square(x) + y >= 1.0);
        model.minimize(-y);
        const Result result = solve(model);
        EXPECT_EQ(result.model_status, XOI_MODEL_UNBOUNDED) << result.log.text();
        EXPECT_GE(result[y], 1e5);
    }
}

// A row that grows faster than the objective lets the objective grow without limit while the row's reduced gradient,
// in the terms of its huge slack, falls below any tolerance. Such a point is no optimum; the bounded twin is one. The
// mirror image, minimizing towards minus infinity, runs the slack down the side of its row that has no bound. A row
// that grows slower than the objective, such as log(x) >= 0, leaves its slack small: what runs away is the objective
// variable itself, which an inequality that bounds it on the other side does not define, so the range of the variables
// holds it and it is found there. Either way the model is unbounded, alone or beside a free variable. From x = 1 the
// row's slack is superbasic well inside the range of the variables when its reduced gradient falls below the tolerance
// (at x = -12, slack -4e7): the search must go on from there, also where the SQP subproblem would stop on that
// tolerance. Scaled, that start takes one long step to where a derivative is beyond 1e30, which ends the solve too.
TEST(MainLoop, ARowThatOutgrowsTheObjectiveIsNoOptimum) {
    struct Case {
        const char* name;
        Row (*row)(const Formula&);
        bool bounded;
        double lower = -infinity;
        int direction = XOI_MAXIMIZE;
        double start = 0.0;  // 0: at the bound of the row, 1 when maximizing and -1 when minimizing
        bool overflows_when_scaled = false;
    };
    const Case cases[] = {
        {"x^7 >= 1", [](const Formula& x) { return pow(x, 7.0) >= 1.0; }, false},
        {"x^3 >= 1", [](const Formula& x) { return pow(x, 3.0) >= 1.0; }, false},
        {"exp(x) >= 1", [](const Formula& x) { return exp(x) >= 1.0; }, false},
        {"x^7 <= 2", [](const Formula& x) { return pow(x, 7.0) <= 2.0; }, true},
        {"x^7 <= -1, minimizing", [](const Formula& x) { return pow(x, 7.0) <= -1.0; }, false, -infinity, XOI_MINIMIZE},
        {"x^7 <= -1, minimizing from x = 1", [](const Formula& x) { return pow(x, 7.0) <= -1.0; }, false, -infinity,
         XOI_MINIMIZE, 1.0, true},
        {"x >= 1", [](const Formula& x) { return x >= 1.0; }, false},
        {"log(x) >= 0", [](const Formula& x) { return log(x) >= 0.0; }, false},
        {"log(x) >= 0, x >= 1e-6", [](const Formula& x) { return log(x) >= 0.0; }, false, 1e-6},
        {"sqrt(x) >= 1", [](const Formula& x) { return sqrt(x) >= 1.0; }, false},
        {"sqrt(x) >= 1, x >= 1e-6", [](const Formula& x) { return sqrt(x) >= 1.0; }, false, 1e-6},
    };
    for (const Case& c : cases) {
        for (const bool scaled : {true, false}) {
            for (const double range : {1e5, 0.0}) {
                for (const bool free_neighbour : {false, true}) {
                    for (const bool hessian : {false, true}) {
                        SCOPED_TRACE(testing::Message()
                                     << c.name << (scaled ? "" : ", unscaled") << (range > 0.0 ? ", RTMAXV 1e5" : "")
                                     << (free_neighbour ? ", beside a free variable" : "")
                                     << (hessian ? ", second derivatives" : ""));
                        Model model;
                        // A crawl to the limit ends on it, and a loop that counts no iteration on the time limit.
                        model.options = {{"LSSCAL", scaled}, {"LFITER", 200}, {"RVTIME", 20.0}};
                        if (range > 0.0) model.options.push_back({"RTMAXV", range});
                        if (hessian) model.second_derivatives = Second_Derivatives::lagrangian;
                        const double start = c.start != 0.0 ? c.start : c.direction == XOI_MAXIMIZE ? 1.0 : -1.0;
                        const Formula x = model.add_variable(c.lower, start);
                        model.add_row(c.row(x));
                        if (free_neighbour) model.add_row(model.add_variable() == 0.0);
                        model.optimize(c.direction, x);
                        const Result result = solve(model);
                        EXPECT_EQ(result.code, 0);
                        if (c.bounded) {
                            EXPECT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << result.log.text();
                            EXPECT_NEAR(result[x], std::pow(2.0, 1.0 / 7.0), 1e-6);
                        } else if (scaled && c.overflows_when_scaled) {
                            EXPECT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_FEASIBLE) << result.log.text();
                            EXPECT_EQ(result.solver_status, XOI_SOLVER_TERMINATED);
                        } else {
                            EXPECT_EQ(result.model_status, XOI_MODEL_UNBOUNDED) << result.log.text();
                            EXPECT_EQ(result.solver_status, XOI_SOLVER_NORMAL);
                        }
                    }
                }
            }
        }
    }
}

/// Whether a stop of the search for an optimum that is no verdict on the point ends with `ending` in its closing lines,
/// and with the model status of what the rows show in the model's units: the line that the point satisfies every row
/// in the model's units exactly where the status is intermediate feasible (else it is 6), and the solver status 4.
testing::AssertionResult stops_short_of_an_optimum(const Result& result, const char* ending) {
    const bool feasible = result.model_status == XOI_MODEL_INTERMEDIATE_FEASIBLE;
    const bool infeasible = result.model_status == XOI_MODEL_INTERMEDIATE_INFEASIBLE;
    const bool ended = result.log.contains(ending);
    const bool holds =
        result.log.contains("The point satisfies every row and bound to RTNWTR in the units of the model");
    if (ended && (feasible || infeasible) && holds == feasible && result.solver_status == XOI_SOLVER_TERMINATED)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "model status " << result.model_status << ", solver status "
                                       << result.solver_status << ", the ending " << ended
                                       << ", \"satisfies every row\" " << holds << '\n'
                                       << result.log.text();
}

constexpr const char* short_of_newton_tolerance = "by more than the Newton tolerance in the units of the solver.";

// Beside a linear term, the row's value runs away as x^7 does: a step takes x to about 2e4, where the row is worth
// 1e30 and y's share of it is lost to the rounding of its terms. The residual that this leaves between the row and
// its slack is beyond what any Newton step on x can reach, so the tightening of an optimum fails at every attempt;
// each failure used to send the search back to a first feasible point, which found this point again, to the iteration
// limit. Where the range of the variables does not hold the slack, it is still no optimum, and the solve must end,
// not go round. With RTMAXV 1e30 it ends where rounding holds the whole point: the slack's reduced gradient passes the
// test only in the units of its huge row, and every step either moves the slack by less than its rounding unit or
// leaves a residual that x, to its last bit, cannot remove; the objective stops changing, and the slow ending must ask
// of the slack what the test of optimality asks. An upper bound on x, however far, makes the model bounded: the row
// then grows only until x meets it, and the ending is no verdict of unboundedness. The bounded twin, minimizing the
// distance to x = 100 unscaled, has the same slack on the way there: no point short of x = 100 is optimal. Without
// second derivatives y leaves the superbasics at its bound and joins them again with the slack's curvature, 1e-18 in
// the units of the row; the search must learn y's own curvature from the next step, or it swings y across its
// minimum while x stands still. It ends where x^7's derivative passes the limit on derivatives, as it does with them.
TEST(MainLoop, ARowWhoseTermsRoundBeyondItsResidualEnds) {
    struct Case {
        double x_start, y_start;
        double range;  // RTMAXV, or 0 for the default
        int model_status;
        double x_upper = infinity;
        bool towards_100 = false;  // the bounded twin, unscaled
    };
    const Case cases[] = {
        {1.0, 0.5, 0.0, XOI_MODEL_UNBOUNDED},
        {1.0, 1.0, 0.0, XOI_MODEL_UNBOUNDED},
        {2.0, 0.5, 1e5, XOI_MODEL_UNBOUNDED},
        {-1.0, 1.0, 0.0, XOI_MODEL_UNBOUNDED},
        // The slack stays below the range: no verdict, but no crawl either.
        {1.0, 0.5, 1e30, XOI_MODEL_INTERMEDIATE_FEASIBLE},
        {1.0, 0.5, 0.0, XOI_MODEL_INTERMEDIATE_FEASIBLE, 1e5},
        {1.0, 0.5, 0.0, XOI_MODEL_INTERMEDIATE_FEASIBLE, 1e7},
        {1.0, 0.5, 0.0, XOI_MODEL_INTERMEDIATE_FEASIBLE, infinity, true},
    };
    for (const Case& c : cases) {
        for (const bool hessian : {false, true}) {
            testing::Message trace;
            trace << (c.towards_100 ? "towards x = 100, unscaled, " : "") << "from x = " << c.x_start
                  << ", y = " << c.y_start;
            if (c.range > 0.0) trace << ", RTMAXV " << c.range;
            if (c.x_upper < infinity) trace << ", x <= " << c.x_upper;
            SCOPED_TRACE(trace << (hessian ? ", second derivatives" : ""));
            Model model;
            model.options = {{"LFITER", 200}};
            if (c.range > 0.0) model.options.push_back({"RTMAXV", c.range});
            if (c.towards_100) model.options.push_back({"LSSCAL", false});
            if (hessian) model.second_derivatives = Second_Derivatives::lagrangian;
            const Formula x = model.add_variable(-infinity, c.x_start, c.x_upper);
            const Formula y = model.add_variable(0.0, c.y_start, 1.0);
            model.add_row(pow(x, 7.0) + y >= 1.0);
            if (c.towards_100) {
                model.minimize(square(x - 100.0) + square(y - 0.3));
            } else {
                model.maximize(x);
            }
            const Result result = solve(model);
            EXPECT_EQ(result.code, 0);
            EXPECT_NE(result.solver_status, XOI_SOLVER_ITERATION_LIMIT);
            EXPECT_EQ(result.model_status, c.model_status) << result.log.text();
            // Bounded, the row's terms grow so large that the tightening cannot hold its residual in the solver's
            // units; the row, an inequality far from its limit, holds as the caller gave it.
            if (c.x_upper < infinity) {
                EXPECT_TRUE(stops_short_of_an_optimum(result, short_of_newton_tolerance));
            }
            EXPECT_LT(result.iterations, 50);
            // The check also compares the row values reported with those of the point, which may lie beyond 1e30.
            EXPECT_TRUE(is_feasible(model, result));
        }
    }
}

// The row's limit is -1e13, so its rounding in the solver's units lies above the floor of the Newton tolerance, which
// scaling leaves as it was. Phase 2 reaches the optimum, the tightening cannot hold the row any closer and sends the
// search back for a feasible point, where the Newton step on z is below z's rounding unit: the phase has to end there
// and hand the point back, not repeat that step to the iteration limit. The point is the optimum, but the row, summed
// as the solver sums it, misses its limit by half a rounding unit of its terms, 1e-3, in the model's units too: the
// point is not known to be feasible.
TEST(MainLoop, ASearchForAFeasiblePointEndsWhereItsStepIsLostToRounding) {
    for (const double range : {0.0, 1e10}) {
        for (const int step_rule : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "RTMAXV " << range << ", LMMXSF " << step_rule);
            Model model;
            model.options = {{"LSPRET", false}, {"LSPOST", false}, {"LMMXSF", step_rule}, {"LFITER", 200}};
            if (range > 0.0) model.options.push_back({"RTMAXV", range});
            const Formula y = model.add_variable(-10.0, 5.0, 10.0);
            const Formula z = model.add_variable();
            const Formula w = model.add_variable(0.0, 0.0, 1.0);
            const Formula row = z - 3.0 * y - square(y) + 1e-3 * w;
            model.add_row(row >= -1e13);
            model.minimize(z);
            const Result result = solve(model);
            EXPECT_EQ(result.code, 0);
            EXPECT_NE(result.solver_status, XOI_SOLVER_ITERATION_LIMIT);
            EXPECT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_INFEASIBLE) << result.log.text();
            EXPECT_TRUE(stops_short_of_an_optimum(result, short_of_newton_tolerance));
            EXPECT_LT(result.iterations, 50);
            EXPECT_NEAR(result[y], -1.5, 1e-6);
            EXPECT_EQ(result[w], 1.0);
            EXPECT_GE(result[row], -1e13);
        }
    }
}

// The row's terms are of size 1e16, whose rounding unit is 2: z can only hold it to one unit, a residual far above the
// floor of the Newton tolerance in the solver's units. The objective is not optimal, so the tightening comes before a
// step. It fails, and the search for a feasible point ends where its steps are lost to rounding, with z one unit away
// from where it was: the next tightening fails there too, and the one after it at the first point again. The solve
// ends at the point, short of the tolerance, instead of going round until the iteration limit. The equation misses by
// a unit of its terms in the model's units as well, so the point is not feasible.
TEST(MainLoop, ATighteningBeforeAStepThatFailsAgainAtTheSamePointEnds) {
    constexpr double target = -(1e16 + 2.0);
    for (const int step_rule : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "LMMXSF " << step_rule);
        Model model;
        model.options = {{"LSPRET", false}, {"LSPOST", false}, {"LMMXSF", step_rule}, {"LFITER", 100}};
        model.options.insert(model.options.end(), {{"RTNWMI", 1e-6}, {"RTNWMA", 1.5e-6}, {"RTMAXV", 1e20}});
        const Formula z = model.add_variable();
        const Formula v = model.add_variable(1.0, 1.0, 1.0);
        const Formula y = model.add_variable(-1.0, 0.5, 1.0);
        const Formula row = z + square(1e-30 * z) + square(v);
        model.add_row(row == target);
        model.minimize(z + square(y));
        const Result result = solve(model);
        EXPECT_EQ(result.code, 0);
        EXPECT_NE(result.solver_status, XOI_SOLVER_ITERATION_LIMIT);
        EXPECT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_INFEASIBLE) << result.log.text();
        EXPECT_TRUE(stops_short_of_an_optimum(result, short_of_newton_tolerance));
        EXPECT_LT(result.iterations, 20);
        EXPECT_LE(std::abs(result[row] - target), 4.0);
        EXPECT_GT(std::abs(result[row] - target), 1.0);
    }
}

// A tightening that fails may leave the basic variables moved and the post-triangular ones as they were, and a line
// search may pass over an error in their rows: each stop of the search for an optimum that is judged in the model's
// units must complete the point first. Here x is moved by hand after an optimum, and p, which its row defines from x,
// is left behind. Completed, p follows x and the point satisfies the rows; where p would pass RTMAXV, or p's row cannot
// be evaluated at x (the first error passes the caller's limit on errors), the solve ends on that instead. The slow
// ending is given a reduced gradient that is not small, since a stationary point is not judged so.
TEST(MainLoop, EveryStopShortOfAnOptimumCompletesThePointFirst) {
    const struct {
        const char* name;
        void (*end)(Xolner_Model_Information&);
        State state;  // once the point is completed
    } endings[] = {
        {"short of the Newton tolerance", end_short_of_caller_tolerance, State::no_progress},
        {"no change in the objective", end_without_progress, State::no_progress},
        {"convergence too slow",
         [](Xolner_Model_Information& XMI) {
             XMI.RVRGRM = XMI.RVJACM + 1.0;
             end_on_slow_convergence(XMI, /*optimal=*/false);
         },
         State::slow_progress},
    };
    const struct {
        double x;
        std::optional<State> failure;  // the ending instead, where the point cannot be completed
    } cases[] = {{1.0 + 1e-4, std::nullopt}, {10.0, State::out_of_range}, {-0.5, State::function_errors}};
    for (const auto& ending : endings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << ending.name << ", x moved to " << c.x);
            Model model;
            model.options = {{"LSSCAL", false}, {"RTMAXV", 1e5}};
            const Formula x = model.add_variable(-1.0, 0.3, 10.0), p = model.add_variable();
            model.add_row(p == 1e4 * square(x - 1.0) + log(x));
            model.minimize(square(x - 1.0));
            Loaded_Model loaded(model);
            auto& XMI = loaded.XMI;
            Xolner(XMI);
            ASSERT_EQ(XMI.LJSTAT, State::optimal_interior) << loaded.log().text();
            ASSERT_GT(XMI.LKPPTR, XMI.LKNPRE) << "p's row is to be post-triangular";

            XMI.XSOL(1) = c.x;
            ending.end(XMI);
            ASSERT_FALSE(XMI.failed());
            EXPECT_EQ(XMI.LJSTAT, c.failure.value_or(ending.state)) << loaded.log().text();
            if (c.failure) continue;
            EXPECT_NEAR(XMI.XSOL(2), 1e4 * (c.x - 1.0) * (c.x - 1.0) + std::log(c.x), 1e-12);
            judge_final_point(XMI);
            EXPECT_EQ(XMI.main_loop.final_point, Final_Point::holds) << loaded.log().text();
        }
    }
}

// The row's terms are of size 1e14, and scaled, their rounding is several times the floor of the Newton tolerance. At
// the optimum the tightening cannot hold the row, and the row is relaxed: its slack, basic, keeps the residual that no
// step of z can remove, and each step of the search for a feasible point changes the sum of infeasibilities by a
// rounding unit. The multiplier of that row is a whole unit of the sum, so the test for a very large multiplier fires
// after every bad search; its slack is basic already, so the request changes nothing, and the search must not be
// counted as progress, or the count of insignificant changes never ends the search.
TEST(MainLoop, ARelaxedRowWhoseSlackHoldsItsRoundingEndsTheSearchForAFeasiblePoint) {
    struct Case {
        double beyond;  // the right-hand side is -(1e14 + beyond)
        double y_start;
    };
    for (const Case c : {Case{2.0, 0.5}, Case{1e4, -0.7}}) {
        for (const int step_rule : {0, 1}) {
            SCOPED_TRACE(testing::Message()
                         << "1e14 + " << c.beyond << ", y from " << c.y_start << ", LMMXSF " << step_rule);
            const double target = -(1e14 + c.beyond);
            Model model;
            model.options = {
                {"LSPRET", false}, {"LSPOST", false}, {"LMMXSF", step_rule}, {"LFITER", 400}, {"RTMAXV", 1e20}};
            const Formula z = model.add_variable();
            const Formula v = model.add_variable(1.0, 1.0, 1.0);
            const Formula y = model.add_variable(-1.0, c.y_start, 1.0);
            const Formula w = model.add_variable(0.0, 0.0, 1.0);
            const Formula row = z + square(1e-30 * z) + square(v) + w;
            model.add_row(row == target);
            model.minimize(z + square(y) + square(w - 0.3));
            const Result result = solve(model);
            EXPECT_EQ(result.code, 0);
            EXPECT_NE(result.solver_status, XOI_SOLVER_ITERATION_LIMIT) << result.log.text();
            EXPECT_TRUE(result.model_status == XOI_MODEL_INTERMEDIATE_INFEASIBLE ||
                        result.model_status == XOI_MODEL_INTERMEDIATE_FEASIBLE)
                << result.model_status;
            EXPECT_LT(result.iterations, 100);
            // The point is the optimum, with the row at its limit to the rounding of its terms (a unit is 1/64).
            EXPECT_NEAR(result[y], 0.0, 1e-6);
            EXPECT_NEAR(result[w], 0.8, 1e-6);
            EXPECT_LE(std::abs(result[row] - target), 0.0625);
        }
    }
}

// The call statistics count every call of FDEval that the solver makes, its tests of the point in the caller's units
// included: at an optimum, and at endings on a derivative beyond RTMAXJ and on errors at trial points, each of which
// evaluates the rows once more to judge the point.
TEST(MainLoop, TheCallStatisticsCountEveryCallOfFDEval) {
    const auto statistic = [](const std::string& log, const std::string& name) {
        const std::string label = " Statistics for " + name + " Calls:";
        const std::size_t at = log.find(label);
        return at == std::string::npos ? -1 : std::stoi(log.substr(at + label.size()));
    };
    const struct {
        const char* ending;
        void (*build)(Model&, const Formula&, const Formula&);
    } cases[] = {
        {"Optimal solution",
         [](Model& m, const Formula& x, const Formula& y) {
             m.add_row(exp(y) - x <= 0.0);
             m.minimize(square(x - 3.0) + square(y));
         }},
        {"A derivative is too large",
         [](Model& m, const Formula& x, const Formula& y) {
             m.add_row(exp(y) - x == 0.0);
             m.minimize(-x);
         }},
        {"rror",
         [](Model& m, const Formula& x, const Formula& y) {
             m.minimize(square(x - 9.0) + square(y - 9.0));
             m.after_fdeval = [](Evaluation_Call& call) { call.error_count += call.x[0] > 3.0; };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        Model model;
        const Formula x = model.add_variable(-infinity, 1.0), y = model.add_variable(-infinity, 1.0);
        c.build(model, x, y);
        const Result result = solve(model);
        const std::string log = result.log.text();
        ASSERT_TRUE(result.log.contains(c.ending)) << log;
        EXPECT_EQ(statistic(log, "FDEval-Fnc") + statistic(log, "FDEval-Drv"), result.calls.at(Callback::fdeval))
            << log;
    }
}

// Memory that runs out in the search for an optimum leaves the point tested in the solver's units, to RTNWMA, which
// says nothing of RTNWTR in the caller's. Here a point of the row x + y = 2 is moved by 1e-8 in x, within RTNWMA and
// beyond an RTNWTR of 1e-11, and memory runs out: in the search (the ending is called at the optimum), or at the set-up
// of an OPTIMIZE that goes on from an iteration limit, whose verdict on the point is not this ending's. The point is
// intermediate feasible only where it is not moved, and RESTART judges it from the residuals kept as the ending did.
TEST(MainLoop, AnEndingOutOfMemoryIsFeasibleOnlyWhereTheRowsHoldInTheModelsUnits) {
    for (const bool at_set_up : {false, true}) {
        for (const double moved : {0.0, 1e-8}) {
            SCOPED_TRACE(testing::Message()
                         << (at_set_up ? "at the set-up" : "in the search") << ", x moved by " << moved);
            Model model;
            model.options = {{"LSSCAL", false}, {"RTNWTR", 1e-11}, {"LFITER", at_set_up ? 3 : 100}};
            const Formula x = model.add_variable(-infinity, 1.7), y = model.add_variable(-infinity, 0.3);
            model.add_row(x + y == 2.0);
            model.minimize(square(square(x - 1.0)) + square(y - 2.0));
            Loaded_Model loaded(model);
            auto& XMI = loaded.XMI;
            Xolner(XMI);
            ASSERT_EQ(XMI.LJSTAT, at_set_up ? State::iteration_limit : State::optimal_interior) << loaded.log().text();
            ASSERT_EQ(XMI.LJPHAS, Phase::feasible);
            ASSERT_GT(XMI.RTNWMA, 10.0 * moved);

            XMI.XSOL(1) += moved;
            XMI.LSSPAC = false;
            if (at_set_up) {
                Xolner(XMI);
            } else {
                end_out_of_memory(XMI);
                judge_final_point(XMI);
            }
            ASSERT_EQ(XMI.LJSTAT, State::out_of_memory);
            ASSERT_FALSE(XMI.LSFERR) << "the point holds to RTNWMA in the solver's units";
            const Final_Status live = final_status(XMI);
            EXPECT_EQ(live.model, moved == 0.0 ? XOI_MODEL_INTERMEDIATE_FEASIBLE : XOI_MODEL_INTERMEDIATE_INFEASIBLE);
            EXPECT_EQ(live.solver, XOI_SOLVER_OUT_OF_MEMORY);
            judge_restored_point(XMI);
            EXPECT_EQ(final_status(XMI).model, live.model);
        }
    }
}

// The row is inactive at the optimum, but on the way there its slack is the superbasic, and x^7 makes it large: its
// reduced gradient falls below the tolerance while the objective's own gradient in x is far from zero. Unscaled, the
// search must go on to the optimum from there.
TEST(MainLoop, ALargeSlackOfAnInactiveRowHidesNoBetterPoint) {
    for (const double target : {10.0, 20.0}) {
        for (const bool scaled : {true, false}) {
            for (const bool hessian : {false, true}) {
                SCOPED_TRACE(testing::Message() << "optimum at " << target << (scaled ? "" : ", unscaled")
                                                << (hessian ? ", second derivatives" : ""));
                Model model;
                model.options = {{"LSSCAL", scaled}};
                if (hessian) model.second_derivatives = Second_Derivatives::lagrangian;
                const Formula x = model.add_variable(-infinity, 2.0);
                model.add_row(pow(x, 7.0) >= 1.0);
                model.minimize(square(x - target));
                const Result result = solve(model);
                EXPECT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << result.log.text();
                EXPECT_NEAR(result[x], target, 1e-4);
            }
        }
    }
}

// The second row bounds x from below (at x = -27 with the first gap, at -20.6 with the second), but it saturates: as x
// falls it never misses by more than the gap. Unscaled, the Newton tolerance grows with the terms of the first row, so
// the search runs past the bound, and the first row's slack goes beyond the range of the variables. At minimal
// tolerances the second row still misses by about the gap, far more than its rounding: the model is not unbounded for
// all that.
TEST(MainLoop, ARowThatMissesBesideARunawaySlackMakesNoModelUnbounded) {
    struct Case {
        double power;
        double gap;
    };
    for (const Case c : {Case{3.0, 1e-5}, Case{5.0, 5e-4}}) {
        for (const bool hessian : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "x^" << c.power << ", gap " << c.gap << (hessian ? ", second derivatives" : ""));
            Model model;
            model.options = {{"LSSCAL", false}, {"RTMAXJ", 1e25}, {"LFITER", 200}};
            if (hessian) model.second_derivatives = Second_Derivatives::lagrangian;
            const Formula x = model.add_variable(-infinity, 1.0);
            model.add_row(pow(x, c.power) <= -1.0);
            const Formula shifted = x + 20.0;
            model.add_row(1e-3 * shifted / sqrt(square(shifted) + 1.0) >= -1e-3 + c.gap);
            model.minimize(x);
            const Result result = solve(model);
            EXPECT_EQ(result.code, 0);
            EXPECT_NE(result.model_status, XOI_MODEL_UNBOUNDED) << result.log.text();
        }
    }
}

/// Whether the closing lines of an ending on the limit of the variables say what its statuses say: the log and ErrMsg
/// call the model or a column unbounded only beside that status, and otherwise say that it is not known to be; the
/// document says that the point satisfies the rows exactly where the status calls it feasible.
testing::AssertionResult closing_lines_agree(const Result& result) {
    const bool unbounded = result.model_status == XOI_MODEL_UNBOUNDED;
    const bool feasible = result.model_status == XOI_MODEL_INTERMEDIATE_FEASIBLE;
    const bool logged = result.log.contains("Unbounded solution");
    const bool not_known = result.log.contains("but the model is not known to be unbounded");
    const bool holds =
        result.log.contains("The point satisfies every row and bound to RTNWTR in the units of the model.");
    bool reported = false;
    for (const Error_Report& report : result.error_reports)
        reported |= report.text.find(" is unbounded") != std::string::npos;
    if (logged == unbounded && reported == unbounded && not_known == !unbounded && holds == feasible)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "model status " << result.model_status << ", \"Unbounded solution\" "
                                       << logged << ", ErrMsg \"is unbounded\" " << reported << ", \"not known\" "
                                       << not_known << ", \"satisfies every row\" " << holds << '\n'
                                       << result.log.text();
}

// The same saturating row beside a first row whose terms grow with x itself, which reaches the range of the variables.
// The Newton tolerance in force is far above the gap, and nothing tightens it on the way to the limit: the second row
// misses by the gap all the way out, and the point at the limit does not satisfy the model. With the gap on the other
// side the row holds everywhere, and the model is unbounded.
TEST(MainLoop, ARowThatMissesAtTheLimitMakesNoModelUnbounded) {
    for (const double gap : {1e-5, -1e-5}) {
        for (const bool scaled : {true, false}) {
            for (const bool hessian : {false, true}) {
                SCOPED_TRACE(testing::Message() << "gap " << gap << (scaled ? "" : ", unscaled")
                                                << (hessian ? ", second derivatives" : ""));
                Model model;
                model.options = {{"LSSCAL", scaled}, {"RTMAXJ", 1e25}, {"LFITER", 200}};
                if (hessian) model.second_derivatives = Second_Derivatives::lagrangian;
                const Formula x = model.add_variable(-infinity, 1.0);
                model.add_row(1e6 * x + 1e-9 * square(x) <= -1.0);
                const Formula shifted = x + 20.0;
                model.add_row(1e-3 * shifted / sqrt(square(shifted) + 1.0) >= -1e-3 + gap);
                model.minimize(x);
                const Result result = solve(model);
                EXPECT_EQ(result.code, 0);
                const bool feasible = is_feasible(model, result);
                if (gap > 0.0) {
                    EXPECT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_INFEASIBLE) << result.log.text();
                    EXPECT_FALSE(feasible);
                } else {
                    EXPECT_EQ(result.model_status, XOI_MODEL_UNBOUNDED) << result.log.text();
                    EXPECT_TRUE(feasible);
                }
                EXPECT_TRUE(closing_lines_agree(result));
            }
        }
    }
}

// Unbounded models in which a variable reaches the limit while a row's terms grow with it. The Newton steps leave such
// a row a few rounding units of those terms away: 0.03 where 7 x and y^3 grow to 2e14, and 0.008 where sqrt(y^2 + 1)
// and 1e-6 x^2 grow to 3e13 and cancel inside the one value that FDEval returns, so that only the derivatives at the
// point show how large they are. The point satisfies the rows as closely as their terms allow, and each model is
// unbounded, also as RESTART reports the saved ending. (With the default RTMAXJ, exp(y) ends on its derivative first.)
TEST(MainLoop, ARowThatMissesAtTheLimitByTheRoundingOfItsTermsLeavesTheModelUnbounded) {
    struct Case {
        const char* name;
        void (*build)(Model&, const Formula& x, const Formula& y);
        double lower = -infinity;  // of x
    };
    const Case cases[] = {
        {"sqrt(y^2 + 1) - 3 x - 1e-6 x^2 <= 0",
         [](Model& m, const Formula& x, const Formula& y) {
             m.add_row(sqrt(square(y) + 1.0) - 3.0 * x - 1e-6 * square(x) <= 0.0);
             m.minimize(-y);
         }},
        {"1e-3 y^3 + 1e3 y - 7 x = 0",
         [](Model& m, const Formula& x, const Formula& y) {
             m.add_row(1e-3 * pow(y, 3.0) + 1e3 * y - 7.0 * x == 0.0);
             m.minimize(-x);
         }},
        {"y^3 - x = 0",
         [](Model& m, const Formula& x, const Formula& y) {
             m.add_row(pow(y, 3.0) - x == 0.0);
             m.minimize(-x);
         }},
        {"x <= y^2",
         [](Model& m, const Formula& x, const Formula& y) {
             m.add_row(x <= square(y));
             m.minimize(-x);
         }},
        {"(x - y)^2 <= 1",
         [](Model& m, const Formula& x, const Formula& y) {
             m.add_row(square(x - y) <= 1.0);
             m.minimize(-x);
         }},
        {"y = x^1.5",
         [](Model& m, const Formula& x, const Formula& y) {
             m.add_row(y == pow(x, 1.5));
             m.minimize(-y);
         },
         0.0},
        {"y <= log(x)",
         [](Model& m, const Formula& x, const Formula& y) {
             m.add_row(y <= log(x));
             m.minimize(-x - y);
         },
         1e-6},
        {"exp(y) - x = 0, RTMAXJ 1e25",
         [](Model& m, const Formula& x, const Formula& y) {
             m.add_row(exp(y) - x == 0.0);
             m.minimize(-x);
             m.options.push_back({"RTMAXJ", 1e25});
         }},
    };
    for (const Case& c : cases) {
        for (const bool scaled : {true, false}) {
            for (const bool hessian : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << (scaled ? "" : ", unscaled") << (hessian ? ", second derivatives" : ""));
                Model model;
                model.options = {{"LSSCAL", scaled}};
                if (hessian) model.second_derivatives = Second_Derivatives::lagrangian;
                const Formula x = model.add_variable(c.lower, 1.0);
                const Formula y = model.add_variable(-infinity, 1.0);
                c.build(model, x, y);
                const Scratch_File file("");
                model.save_file = file.name;
                model.options_file = "INPUT\nOPTIMIZE\nSAVE\nOUTPUT\nEXIT";
                const Result result = solve(model);
                EXPECT_EQ(result.model_status, XOI_MODEL_UNBOUNDED) << result.log.text();
                EXPECT_GE(std::max(std::abs(result[x]), std::abs(result[y])), 1e13);
                EXPECT_TRUE(is_feasible(model, result));
                EXPECT_TRUE(closing_lines_agree(result));
                model.options_file = "RESTART\nOUTPUT\nEXIT";
                EXPECT_EQ(solve(model).model_status, XOI_MODEL_UNBOUNDED);
            }
        }
    }
}

// The derivatives that measure the terms of the sqrt row at the limit, the last that the solve asks for, cannot be had:
// FDEval reports an error, or returns NaN, an infinite one, or one beyond RTMAXJ, which the optimizer refuses. Nothing
// is counted against the limit on errors, and the ending is what the terms known without derivatives say: the row
// misses, and the point is not known to satisfy the model. With the derivatives as they are, the model is unbounded.
// The series is traced as the evaluations of the Jacobian are, with the derivatives that it obtained.
TEST(MainLoop, DerivativesThatFailAtTheLimitLeaveTheVerdictOfTheKnownTerms) {
    enum class Spoil { nothing, error, nan, infinity, too_large };
    for (const bool hessian : {false, true}) {
        int derivative_calls = 0;
        for (const Spoil spoil : {Spoil::nothing, Spoil::error, Spoil::nan, Spoil::infinity, Spoil::too_large}) {
            SCOPED_TRACE(testing::Message()
                         << "spoilt " << static_cast<int>(spoil) << (hessian ? ", second derivatives" : ""));
            Model model;
            model.options = {{"LSSCAL", false}, {"LOXON4", 3}};
            if (hessian) model.second_derivatives = Second_Derivatives::lagrangian;
            const Formula x = model.add_variable(-infinity, 1.0);
            const Formula y = model.add_variable(-infinity, 1.0);
            model.add_row(sqrt(square(y) + 1.0) - 3.0 * x - 1e-6 * square(x) <= 0.0);
            model.minimize(-y);
            int calls = 0;
            model.after_fdeval = [&](Evaluation_Call& call) {
                if (call.mode != 2 || ++calls < derivative_calls || spoil == Spoil::nothing) return;
                if (spoil == Spoil::error) ++call.error_count;
                if (spoil == Spoil::nan) call.jacobian[1] = std::numeric_limits<double>::quiet_NaN();
                if (spoil == Spoil::infinity) call.jacobian[0] = infinity;
                if (spoil == Spoil::too_large) call.jacobian[0] = -1e15;
            };
            const Result result = solve(model);
            if (spoil == Spoil::nothing) derivative_calls = calls;
            EXPECT_EQ(result.code, 0);
            EXPECT_EQ(calls, derivative_calls);
            EXPECT_EQ(result.model_status,
                      spoil == Spoil::nothing ? XOI_MODEL_UNBOUNDED : XOI_MODEL_INTERMEDIATE_INFEASIBLE)
                << result.log.text();
            EXPECT_EQ(result.solver_status, spoil == Spoil::nothing ? XOI_SOLVER_NORMAL : XOI_SOLVER_TERMINATED);
            EXPECT_FALSE(result.log.contains("Domain error"));
            EXPECT_EQ(result.log.contains("JACR("), spoil != Spoil::error);
            EXPECT_TRUE(closing_lines_agree(result));
        }
    }
}

// Unscaled with RTMAXV 1e30, x^7 passes the true infinity at |x| = 19307, on the side of the row that has no bound. The
// row holds there however large its value: the point satisfies the model, and is never called infeasible.
TEST(MainLoop, ARowBeyondTheTrueInfinityOnASideWithoutABoundHolds) {
    struct Case {
        bool maximize;  // x subject to x^7 + y >= 1; else minimize x subject to x^7 - y <= -1
        double start;
    };
    for (const Case c : {Case{true, 2.0}, Case{true, 0.5}, Case{false, -1.0}, Case{false, 2.0}}) {
        for (const bool hessian : {false, true}) {
            SCOPED_TRACE(testing::Message() << (c.maximize ? "maximizing" : "minimizing") << " from x = " << c.start
                                            << (hessian ? ", second derivatives" : ""));
            Model model;
            model.options = {{"LSSCAL", false}, {"RTMAXV", 1e30}, {"LFITER", 400}};
            if (hessian) model.second_derivatives = Second_Derivatives::lagrangian;
            const Formula x = model.add_variable(-infinity, c.start);
            const Formula y = model.add_variable(0.0, 0.5, 1.0);
            if (c.maximize) {
                model.add_row(pow(x, 7.0) + y >= 1.0);
                model.maximize(x);
            } else {
                model.add_row(pow(x, 7.0) - y <= -1.0);
                model.minimize(x);
            }
            const Result result = solve(model);
            EXPECT_EQ(result.code, 0);
            ASSERT_TRUE(is_feasible(model, result)) << result.log.text();
            EXPECT_GE(std::abs(result[x]), 1e4);
            EXPECT_TRUE(result.model_status == XOI_MODEL_INTERMEDIATE_FEASIBLE ||
                        result.model_status == XOI_MODEL_UNBOUNDED)
                << result.log.text();
        }
    }
}

// A constant term makes the objective's value large, but not what it gains as the row runs away: the model stays
// unbounded. The row is no longer the one that defines the objective, so its derivatives meet the usual limit, which
// is lifted here.
TEST(MainLoop, AConstantInTheObjectiveHidesNoRunawayRow) {
    for (const bool scaled : {true, false}) {
        for (const double range : {1e5, 0.0}) {
            SCOPED_TRACE(testing::Message() << (scaled ? "scaled" : "unscaled") << (range > 0.0 ? ", RTMAXV 1e5" : ""));
            Model model;
            model.options = {{"LSSCAL", scaled}, {"LFITER", 200}, {"RTMAXJ", 1e30}};
            if (range > 0.0) model.options.push_back({"RTMAXV", range});
            const Formula x = model.add_variable(-infinity, 1.0);
            model.add_row(model.add_variable() == 0.0);
            model.add_row(pow(x, 7.0) >= 1.0);
            model.maximize(x + 1e12);
            const Result result = solve(model);
            EXPECT_EQ(result.model_status, XOI_MODEL_UNBOUNDED) << result.log.text();
        }
    }
}

// The slack moves towards the side of its row that has no bound, and the step tests stop it at the range of the
// variables. It stays there and goes on in the next iteration: put on its bound, the true infinity, it would leave the
// row's value meaningless.
TEST(MainLoop, ASlackAtTheRangeOfTheVariablesGoesOn) {
    for (const bool presolved : {true, false}) {
        SCOPED_TRACE(presolved ? "with the presolve" : "without the presolve");
        Model model;
        model.options = {{"RTMAXV", 1e5}, {"LSPRET", presolved}, {"LSPOST", presolved}};
        const Formula x = model.add_variable(-infinity, 1.0);
        const Formula y = model.add_variable(-infinity, 0.1), z = model.add_variable(-infinity, 0.1);
        model.add_row(x == 1.0);
        model.add_row(10.0 * y + 10.0 * z >= 2.0);  // holds with equality at the start
        model.minimize(square(x) - y - z);
        const Result result = solve(model);
        EXPECT_EQ(result.model_status, XOI_MODEL_UNBOUNDED) << result.log.text();
        EXPECT_GE(result[y + z], 1e5);
        EXPECT_TRUE(is_feasible(model, result));
    }
}

// Where the model status says that the point holds, so does the document, and no ErrMsg calls a column unbounded.
testing::AssertionResult log_agrees_that_point_holds(const Result& result) {
    const bool feasible = result.model_status == XOI_MODEL_INTERMEDIATE_FEASIBLE;
    const bool holds =
        result.log.contains("The point satisfies every row and bound to RTNWTR in the units of the model.");
    bool unbounded = false;
    for (const Error_Report& report : result.error_reports)
        unbounded |= report.text.find(" is unbounded") != std::string::npos;
    if (holds == feasible && !unbounded) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "model status " << result.model_status << ", \"satisfies every row\" "
                                       << holds << ", ErrMsg \"is unbounded\" " << unbounded << '\n'
                                       << result.log.text();
}

// A solve that stops on a limit at a point that satisfies the model has found a feasible point, and says so.
TEST(MainLoop, AnEndingOnALimitSaysNothingAgainstAFeasiblePoint) {
    struct Case {
        const char* name;
        void (*build)(Model&);
        int model_status;
        int solver_status;
        bool at_range_limit = true;  // the ending is on the limit RTMAXV
    };
    const Case cases[] = {
        {"a derivative beyond RTMAXJ at a start that satisfies the rows",
         [](Model& m) {
             const Formula x = m.add_variable(-infinity, std::exp(10.0)), y = m.add_variable(0.0, 10.0, 20.0);
             m.add_row(exp(y) - x == 0.0);
             m.minimize(square(y - 3.0));
             m.options.push_back({"RTMAXJ", 1e4});
         },
         XOI_MODEL_INTERMEDIATE_FEASIBLE, XOI_SOLVER_TERMINATED, false},
        // x stops on its bound, which lies within a rounding unit of the limit: "unbounded" for the step tests, but no
        // variable can be while each has two bounds.
        {"every variable boxed, one bound just below the limit",
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 1.0, 99999.9999), y = m.add_variable(0.0, 0.5, 1.0);
             m.add_row(x + y <= 2e5);
             m.maximize(x + square(y));
         },
         XOI_MODEL_INTERMEDIATE_FEASIBLE, XOI_SOLVER_TERMINATED},
        // The row misses by 1e-7: above the solver's own feasibility tolerance, so the search for a feasible point ends
        // stationary, but within RTNWTR. z rests on its bound at the limit there, and that ends the search.
        {"a bound just below the limit before a feasible point",
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 1.0, 2.0), y = m.add_variable(0.0, 1.0, 2.0);
             const Formula z = m.add_variable(0.0, 99999.9999, 99999.9999);
             m.add_row(x + y <= -1e-7);
             m.minimize(square(x - y) - z);
             m.options.push_back({"LSSCAL", false});
         },
         XOI_MODEL_INTERMEDIATE_FEASIBLE, XOI_SOLVER_TERMINATED},
        {"the value of an inequality whose slack is beyond the range of the variables is reported as it is",
         [](Model& m) {
             const Formula x = m.add_variable(-infinity, 400.0), y = m.add_variable(0.0, 1.0, 1.0);
             m.add_row(x == 400.0);
             m.add_row(square(x) + y <= 1e6);
             m.minimize(square(y - 0.3));
         },
         XOI_MODEL_LOCALLY_OPTIMAL, XOI_SOLVER_NORMAL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        model.options = {{"RTMAXV", 1e5}};
        c.build(model);
        const Result result = solve(model);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.model_status, c.model_status) << result.log.text();
        EXPECT_EQ(result.solver_status, c.solver_status);
        // The check also compares the row values reported with those of the point.
        EXPECT_TRUE(is_feasible(model, result));
        if (c.at_range_limit) {
            EXPECT_TRUE(log_agrees_that_point_holds(result));
        }
    }
}

// z falls without end along z = y, and 2y passes RTMAXJ in the middle of a line search whose Newton steps have left
// z - y far above 0: the binding inequality holds all the same, and so does the point; the same row as an equation
// does not, and the point is not called feasible.
TEST(MainLoop, ADerivativeBeyondTheLimitMidwayThroughALineSearchJudgesTheRowsAsGiven) {
    for (const bool equation : {false, true}) {
        SCOPED_TRACE(equation ? "z - y = 0" : "z - y >= 0");
        Model model;
        const Formula y = model.add_variable(-infinity, 0.5), z = model.add_variable(-infinity, 0.5);
        model.add_row(equation ? z - y == 0.0 : z - y >= 0.0);
        model.add_row(square(y) + square(z) >= 0.0);
        model.minimize(z);
        const Result result = solve(model);
        ASSERT_TRUE(result.log.contains("A derivative is too large")) << result.log.text();
        EXPECT_EQ(result.model_status, equation ? XOI_MODEL_INTERMEDIATE_INFEASIBLE : XOI_MODEL_INTERMEDIATE_FEASIBLE);
        EXPECT_EQ(result.solver_status, XOI_SOLVER_TERMINATED);
        EXPECT_GT(result[z - y], 1.0);  // the test is of a row that binds, and does not meet its bound
        EXPECT_EQ(is_feasible(model, result), !equation);
    }
}

// x stops on its bound, which lies within a rounding unit of the limit: "unbounded" for the step tests, but no variable
// can be while each has two bounds. A fixed variable has, also at the limit or at +-1e30, which the input keeps for it.
TEST(MainLoop, AFixedVariableIsBoxedWhateverItsValue) {
    for (const double value : {1e5, 1e30, -1e30}) {
        SCOPED_TRACE(value);
        Model model;
        model.options = {{"RTMAXV", 1e5}};
        const Formula x = model.add_variable(0.0, 1.0, 99999.9999), y = model.add_variable(0.0, 0.5, 1.0);
        const Formula z = model.add_variable(value, value, value);
        model.add_row(x + y + 1e-25 * z <= 3e5);
        model.maximize(x + square(y));
        const Result result = solve(model);
        EXPECT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_FEASIBLE) << result.log.text();
        EXPECT_EQ(result.solver_status, XOI_SOLVER_TERMINATED);
        EXPECT_TRUE(closing_lines_agree(result));
    }
}

// Unscaled, the step tests stop the slack of a row at the true infinity, where the row's value is as large as a value
// can be, while its variable is still inside its bounds. A basic slack stops there exactly. A superbasic one may still
// pay to grow, its reduced gradient small only because it is huge, but x would meet its bound on the way: the row
// cannot run away. The free variable, which its row holds at 0, makes the model one in which some variable could grow
// without limit, but none has: no variable is unbounded, and the solve stopped at a feasible point. Without the upper
// bound, x grows with the row away from the only bound it has, and the same rows run away: the model is unbounded.
TEST(MainLoop, ARowAtTheTrueInfinityIsNoUnboundedVariable) {
    struct Case {
        const char* name;
        Row (*row)(const Formula&);
        double upper;
        bool basic_slack;  // stopped by the step tests exactly at the true infinity
    };
    const Case cases[] = {
        {"1e26 x >= 1", [](const Formula& x) { return 1e26 * x >= 1.0; }, 99999.0, true},
        {"2 x^6 >= 1", [](const Formula& x) { return 2.0 * pow(x, 6.0) >= 1.0; }, 99999.0, false},
        {"1e3 x^6 >= 1", [](const Formula& x) { return 1e3 * pow(x, 6.0) >= 1.0; }, 99999.0, false},
        {"3e25 x >= 1", [](const Formula& x) { return 3e25 * x >= 1.0; }, 99999.0, false},
        {"exp(x) >= 1, x <= 80", [](const Formula& x) { return exp(x) >= 1.0; }, 80.0, false},
        {"2 x^6 >= 1, x unbounded", [](const Formula& x) { return 2.0 * pow(x, 6.0) >= 1.0; }, infinity, false},
        {"3e25 x >= 1, x unbounded", [](const Formula& x) { return 3e25 * x >= 1.0; }, infinity, false},
    };
    for (const Case& c : cases) {
        for (const bool linear_objective : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (linear_objective ? ", linear objective" : ""));
            Model model;
            model.options = {{"RTMAXV", 1e5}, {"LSSCAL", false}, {"RTMAXJ", 1e30}};
            const Formula x = model.add_variable(0.0, 1.0, c.upper), z = model.add_variable(0.0, 0.0, 1.0);
            model.add_row(c.row(x));
            model.add_row(model.add_variable() == 0.0);
            model.maximize(linear_objective ? 2.0 * x - z : 2.0 * x - square(z - 0.5));
            const Result result = solve(model);
            EXPECT_TRUE(closing_lines_agree(result));
            if (c.upper == infinity) {
                EXPECT_EQ(result.model_status, XOI_MODEL_UNBOUNDED) << result.log.text();
                EXPECT_EQ(result.solver_status, XOI_SOLVER_NORMAL);
                continue;
            }
            EXPECT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_FEASIBLE) << result.log.text();
            EXPECT_EQ(result.solver_status, XOI_SOLVER_TERMINATED);
            EXPECT_LT(result[x], c.upper);
            if (c.basic_slack) {
                EXPECT_NEAR(result[x], 1e4, 1e-6);
                EXPECT_EQ(result.rows.value[0], 1e30);
            } else {
                EXPECT_GT(result.rows.value[0], 0.9e30);
            }
            // The check also compares the row values reported with those of the point, the objective's too.
            EXPECT_TRUE(is_feasible(model, result));
        }
    }
}

// Unscaled, x runs away along 2 x^6 >= 1 beside a free variable held at 0 by its row, and z settles inside its bounds:
// the unbounded model of the two tests below.
Model unbounded_beside_a_settled_variable() {
    Model model;
    model.options = {{"RTMAXV", 1e5}, {"LSSCAL", false}, {"RTMAXJ", 1e30}};
    const Formula x = model.add_variable(0.0, 1.0, infinity), z = model.add_variable(0.0, 0.0, 1.0);
    model.add_row(2.0 * pow(x, 6.0) >= 1.0);
    model.add_row(model.add_variable() == 0.0);
    model.maximize(2.0 * x - square(z - 0.5));
    return model;
}

// A factorization that the line search asks for gives up at a singular basis, and leaves factors that no solve may use;
// an ending that followed at once would still ask whether the slack runs away. The ending of the unbounded model of
// the last test is judged again after such a factorization, made at the end with x's column made singular and then
// given its values back. What the factorization left says that the slack runs away, as whole factors do; but it
// says so by chance, and the ending must not rest a verdict on it: the slack is not shown to run away, and the point
// is judged as one at which nothing is shown to be unbounded.
TEST(MainLoop, AFactorizationThatGaveUpShowsNoRowThatRunsAway) {
    const Model model = unbounded_beside_a_settled_variable();
    Loaded_Model loaded(model);
    auto& XMI = loaded.XMI;
    Xolner(XMI);
    ASSERT_EQ(XMI.LJSTAT, State::unbounded) << loaded.log().text();
    ASSERT_EQ(XMI.main_loop.final_point, Final_Point::not_judged);
    ASSERT_TRUE(is_basic(XMI, 1)) << "x is to be basic";

    loaded.give_up_factorization(1);
    ASSERT_FALSE(XMI.failed()) << loaded.log().text();
    ASSERT_TRUE(XMI.LSNEWB && !factors_are_whole(XMI));

    judge_final_point(XMI);
    EXPECT_EQ(XMI.main_loop.final_point, Final_Point::holds);
    EXPECT_FALSE(a_slack_runs_away(XMI));
}

// Two rows reach the true infinity together, and both pay to grow, but only the second runs away: the first grows only
// by moving x towards its bound. The ending names the row that the unbounded status rests on.
TEST(MainLoop, AnUnboundedEndingNamesTheRowThatRunsAway) {
    for (const bool hessian : {false, true}) {
        SCOPED_TRACE(hessian ? "second derivatives" : "first derivatives");
        Model model;
        model.options = {{"RTMAXV", 1e5}, {"LSSCAL", false}, {"RTMAXJ", 1e30}};
        if (hessian) model.second_derivatives = Second_Derivatives::lagrangian;
        const Formula x = model.add_variable(0.0, 1.0, 99999.0), w = model.add_variable(0.0, 1.0, infinity);
        model.add_row(2.0 * pow(x, 6.0) >= 1.0);
        model.add_row(2.0 * pow(w, 6.0) >= 1.0);
        model.maximize(2.0 * x + 2.0 * w);
        const Result result = solve(model);
        ASSERT_EQ(result.model_status, XOI_MODEL_UNBOUNDED) << result.log.text();
        ASSERT_FALSE(result.error_reports.empty());
        for (const Error_Report& report : result.error_reports) EXPECT_EQ(report.row, 2) << report.text;
    }
}

TEST(MainLoop, ARowScaledAtADistantStartIsStillSatisfiedAtTheEnd) {
    Model model;
    const Formula x = model.add_variable(-infinity, 300.0);
    const Formula y = model.add_variable(-infinity, 200.0);
    model.add_row(square(x) + square(y) == 1.0);  // with no objective, no residual affects it
    const Result result = solve(model);
    ASSERT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << result.log.text();
    EXPECT_NEAR(result[square(x) + square(y)], 1.0, 1e-3) << result.log.text();
}

/// Two rows scaled by right-hand sides that their terms reach only far from the start: phase 1 stops at a point that
/// the scales of the start call infeasible.
Model rows_scaled_by_their_right_hand_sides() {
    Model model;
    constexpr int count = 40;
    Formula first, second, objective;
    for (int k = 1; k <= count; ++k) {
        const Formula x = model.add_variable(0.0, 1.0);
        const double t = static_cast<double>(k) / count;
        first += 1e-4 * square(t) * x;
        second += 1e-4 * square(square(t)) * x;
        objective += square(x);
    }
    model.add_row(first == 1835.2);
    model.add_row(second == 909.8);
    model.minimize(objective);
    return model;
}

// Phase 1 of a scaled model judges infeasibility in scales of the point where it stands.
TEST(MainLoop, RowsScaledByTheirRightHandSidesAreNotCalledInfeasible) {
    const Model model = rows_scaled_by_their_right_hand_sides();
    const Result result = solve(model);
    EXPECT_NE(result.model_status, XOI_MODEL_INFEASIBLE) << result.log.text();
    EXPECT_TRUE(is_feasible(model, result)) << result.log.text();
}

/// A clock that stands still until the record is at a test of the limits where `stop` holds; from then on the time
/// limit has passed.
struct Stopping_Clock {
    static inline const Xolner_Model_Information* record = nullptr;
    static inline std::function<bool(const Xolner_Model_Information&)> stop;
    static inline bool passed = false;
    static Clock_Reading read() {
        passed = passed || stop(*record);
        return {passed ? 1'000'000 : 0, 1000, INT_MAX};
    }
};

/// Optimizes until the test of the limits where `stop` holds. A later OPTIMIZE resumes there.
void optimize_until(Xolner_Model_Information& XMI, std::function<bool(const Xolner_Model_Information&)> stop) {
    Stopping_Clock::record = &XMI;
    Stopping_Clock::stop = std::move(stop);
    Stopping_Clock::passed = false;
    const double limit = XMI.RVTIME;
    XMI.RVTIME = 100.0;
    XMI.read_clock = Stopping_Clock::read;
    Xoclst(XMI);
    Xolner(XMI);
    XMI.read_clock = read_system_clock;
    Xoclst(XMI);
    XMI.RVTIME = limit;
}

/// Whether the record is at the test of the limits before a new superbasic set, after a basis change in `phase`; with
/// an `iteration`, only in that one.
std::function<bool(const Xolner_Model_Information&)> before_new_superbasics(Phase phase,
                                                                            std::optional<int> iteration = {}) {
    return [phase, iteration, changed = false](const Xolner_Model_Information& XMI) mutable {
        if (XMI.LJPHAS != phase) return false;
        changed = changed || XMI.LKSTOP == Resume_Point::after_gradient;
        return changed && XMI.LKSTOP == Resume_Point::superbasic_selection && (!iteration || XMI.LKITER == *iteration);
    };
}

// Before phase 1 calls a point infeasible, the model is scaled at the point. A line search that refactorized at a trial
// point and had to repair the basis there leaves LSONDI and LSNEWB set and LSMXST clear; were those flags still set at
// the rescale, its factorization would keep the old scales, and the verdict would stand. The basis change after the
// search clears them, so the test sets them itself: the optimization is stopped just before the verdict, in the
// iteration in which a run that is not stopped rescales (in an earlier one a factorization would clear them again), and
// goes on from there with those flags.
TEST(MainLoop, ThePointIsScaledBeforeItIsCalledInfeasibleWhateverTheLastSearchLeft) {
    int rescaled_at = 0;
    {
        Loaded_Model unstopped(rows_scaled_by_their_right_hand_sides());
        Xolner(unstopped.XMI);
        rescaled_at = unstopped.XMI.main_loop.rescaled_at;
        ASSERT_GT(rescaled_at, 0) << "phase 1 never rescales\n" << unstopped.log().text();
    }
    for (const bool after_repair : {false, true}) {
        SCOPED_TRACE(after_repair ? "after a repair in the search" : "as the optimization left it");
        Loaded_Model loaded(rows_scaled_by_their_right_hand_sides());
        auto& XMI = loaded.XMI;
        optimize_until(XMI, before_new_superbasics(Phase::infeasible, rescaled_at));
        ASSERT_EQ(XMI.LJSTAT, State::time_limit) << loaded.log().text();
        ASSERT_EQ(XMI.LKSTOP, Resume_Point::superbasic_selection);
        if (after_repair) {
            XMI.LSONDI = XMI.LSNEWB = true;
            XMI.LSMXST = false;
        }
        Xolner(XMI);
        EXPECT_EQ(XMI.LJPHAS, Phase::feasible) << loaded.log().text();
    }
}

// The ending weighs whether the last line search reached the limit with the fall that its slope promised. An
// optimization stopped after that search and resumed ends at once, with no search of its own: it weighs the same. The
// stop comes after the search that takes the unbounded model of the tests above to the limit, and the test says that
// this search fell short, as one that only turns up its values there would.
TEST(MainLoop, AResumedOptimizationWeighsTheLastSearchBeforeTheStop) {
    const Model model = unbounded_beside_a_settled_variable();
    Loaded_Model loaded(model);
    auto& XMI = loaded.XMI;
    optimize_until(XMI, [](const Xolner_Model_Information& record) { return record.LKITER >= 6; });
    ASSERT_EQ(XMI.LJSTAT, State::time_limit) << loaded.log().text();
    XMI.main_loop.limit_without_fall = true;
    Xolner(XMI);
    ASSERT_EQ(XMI.LJSTAT, State::unbounded) << loaded.log().text();
    EXPECT_EQ(XMI.main_loop.final_point, Final_Point::holds);
}

/// The words of the record's typed tables, by name. Codes are written as their numbers.
std::map<std::string, double> record_words(const Xolner_Model_Information& XMI) {
    std::map<std::string, double> words;
#define XOLNER_REAL(index, name) words[#name] = XMI.name;
#define XOLNER_INTEGER(index, name) words[#name] = XMI.name;
#define XOLNER_CODE(index, name, Type) words[#name] = static_cast<int>(XMI.name);
#define XOLNER_LOGICAL(index, name) words[#name] = XMI.name;
#include "record/integers.def"
#include "record/logicals.def"
#include "record/reals.def"
#undef XOLNER_REAL
#undef XOLNER_INTEGER
#undef XOLNER_CODE
#undef XOLNER_LOGICAL
    return words;
}

/// The shortest text that reads back as `value`.
std::string exact_text(double value) {
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

/// The words that differ, but for the times that the calls of FDEval took; a word that is NaN in both does not.
std::string changed_words(const std::map<std::string, double>& before, const std::map<std::string, double>& after) {
    std::string changed;
    for (const auto& [name, value] : before) {
        if (name.starts_with("FDEval_") && name.ends_with("_Time")) continue;
        const double now = after.at(name);
        if (!(now == value) && !(std::isnan(now) && std::isnan(value))) {
            changed += name + " " + exact_text(value) + " -> " + exact_text(now) + "\n";
        }
    }
    return changed;
}

// The choice of a new superbasic set evaluates the rows before it puts a variable on a bound. When the callback fails
// there, the optimization ends at once: nothing more is written to the record, which still says, for instance, that
// the change of phase has asked for a new superbasic set. The optimization is stopped just before that choice, with a
// free variable next to its bound.
TEST(MainLoop, ACallbackErrorInTheChoiceOfSuperbasicsEndsTheOptimizationAtOnce) {
    Loaded_Model loaded(rows_scaled_by_their_right_hand_sides());
    auto& XMI = loaded.XMI;
    optimize_until(XMI, before_new_superbasics(Phase::feasible));
    ASSERT_EQ(XMI.LJSTAT, State::time_limit) << loaded.log().text();
    ASSERT_EQ(XMI.LKSTOP, Resume_Point::superbasic_selection);
    ASSERT_TRUE(XMI.LSRSTR);
    const int variable = XMI.RGFR(XMI.LKNSUP + 1);
    ASSERT_TRUE(variable <= XMI.LJNSTR && XMI.XMIN(variable) == 0.0 && XMI.CLMX(variable) > 0.0);
    XMI.XSOL(variable) = 1e-3 * XMI.CLMX(variable);

    constexpr int error = 77;
    loaded.model.fail(Callback::fdeval, error, loaded.result().calls.at(Callback::fdeval) + 1);
    std::optional<std::map<std::string, double>> at_error;
    loaded.model.after_fdeval = [&](Evaluation_Call& call) {
        if (at_error) return;
        at_error = record_words(XMI);
        EXPECT_EQ(call.x[variable - 1], 0.0) << "not the evaluation on the bound";
    };
    Xolner(XMI);
    ASSERT_EQ(XMI.Callback_Error, error);
    ASSERT_TRUE(at_error.has_value());
    EXPECT_EQ(loaded.result().calls.at(Callback::fdeval), loaded.model.failures.at(Callback::fdeval).first_call);
    EXPECT_EQ(changed_words(*at_error, record_words(XMI)), "");
}

TEST(MainLoop, LargeDerivativesDoNotLoosenTheFinalToleranceOfAnUnscaledModel) {
    Model model;
    const Formula x = model.add_variable(-infinity, -8.35361595204e-3);
    const Formula y = model.add_variable(-infinity, 1.03325697973);
    model.add_row(1e4 * (x * y) == 1.0);
    model.add_row(exp(-x) + exp(-y) == 1.0001);
    model.second_derivatives = Second_Derivatives::both;
    model.options = {{"LSSCAL", false}};
    const Result result = solve(model);
    ASSERT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << result.log.text();
    EXPECT_NEAR(result[1e4 * (x * y)], 1.0, 1e-3);
    EXPECT_NEAR(result[exp(-x) + exp(-y)], 1.0001, 1e-3);
}

/// Two equations without an objective, whose scale factors make a small residual large in the caller's units.
void add_badly_scaled_equations(Model& model) {
    const Formula x = model.add_variable(-infinity, 0.0), y = model.add_variable(-infinity, 1.0);
    model.add_row(1e4 * (x * y) == 1.0);
    model.add_row(exp(-x) + exp(-y) == 1.0001);
}

TEST(MainLoop, WithoutAnObjectiveThePointIsOptimalOnlyOnceItsRowsHoldTightly) {
    // Nothing weights the residuals of these rows in the error of the objective, which is 0 from the start.
    const std::function<void(Model&)> builds[] = {
        add_badly_scaled_equations,
        [](Model& model) {
            const Formula x = model.add_variable(-infinity, 0.0), y = model.add_variable(-infinity, 0.0);
            model.add_row((x - square(y)) * (x - sin(y)) == 0.0);
            model.add_row((cos(y) - x) * (y - cos(x)) == 0.0);
        },
    };
    for (const auto& build : builds) {
        Model model;
        build(model);
        const Result result = solve(model);
        ASSERT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << result.log.text();
        EXPECT_TRUE(is_feasible(model, result, 1e-6));
    }
}

// The rows are held to the Newton tolerance in the solver's units, which the scale factors make a miss of more than
// RTNWTR in the model's units until the tightening is done: a slow ending before that is not at a feasible point.
TEST(MainLoop, ASlowlyConvergingPointIsOptimalOnlyIfItsRowsHoldTightly) {
    Model model;
    add_badly_scaled_equations(model);
    model.options = {{"LFNICR", 3}};  // the objective, 0, never changes: the third tightening ends the run
    const Result result = solve(model);
    ASSERT_TRUE(result.log.contains("Convergence too slow")) << result.log.text();
    if (result.model_status == XOI_MODEL_LOCALLY_OPTIMAL) {
        EXPECT_TRUE(is_feasible(model, result, 1e-6));
    } else {
        EXPECT_TRUE(stops_short_of_an_optimum(result, "Feasible solution. Convergence too slow"));
        EXPECT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_INFEASIBLE);
        EXPECT_FALSE(is_feasible(model, result, 6.37e-7));
    }
}

// The objective's derivatives come with the wrong sign, so that no line search finds a better point, and the solve
// ends at minimal tolerances without a change in the objective, with its rows held to the Newton tolerance. Where the
// row's values stay 1e-10 from its right-hand side, it misses RTNWTR 1e-11 in the model's units, and the point is not
// feasible; otherwise it holds.
TEST(MainLoop, AnEndingWithoutProgressIsFeasibleOnlyWhereTheRowsHoldInTheModelsUnits) {
    for (const bool off : {true, false}) {
        SCOPED_TRACE(off ? "a row 1e-10 off" : "the rows as they are");
        Model model;
        const Formula x = model.add_variable(-infinity, 1.0), y = model.add_variable(-infinity, 1.0);
        const int row = model.add_row(exp(x) + exp(y) == 3.0) + model.base;  // as the callback numbers it
        model.minimize(square(x) + square(y - 2.0) + x * y);
        model.after_fdeval = [=](Evaluation_Call& call) {
            if (call.mode == XOI_EVALUATE_DERIVATIVES && call.row != row) {
                for (int k = 0; k < call.column_count; ++k) call.jacobian[k] = -call.jacobian[k];
            } else if (off && call.row == row && call.mode != XOI_EVALUATE_DERIVATIVES) {
                call.g += std::copysign(1e-10, call.g - 3.0);
            }
        };
        model.options = {{"RTNWTR", 1e-11}};
        const Result result = solve(model);
        EXPECT_TRUE(stops_short_of_an_optimum(result, "there is no change in objective although the reduced"));
        EXPECT_EQ(result.model_status, off ? XOI_MODEL_INTERMEDIATE_INFEASIBLE : XOI_MODEL_INTERMEDIATE_FEASIBLE);
    }
}

// A chemical equilibrium: minimize sum n_j (c_j + log(n_j / sum n)) over the element balances, n_j >= 1e-300. Two
// species have amounts near 1e-9 at the optimum. The curvature 1/n_j of a species near its bound is so large that an
// estimate of the reduced Hessian made there makes the direction vanish later, where the reduced gradient is several
// hundred; the slow ending must not take that for an optimum, and the search goes on to the true one.
TEST(MainLoop, AVanishingDirectionAtALargeReducedGradientIsNoOptimum) {
    constexpr int species = 12;
    static constexpr double c[species] = {-6.089,  -17.164, -34.054, -5.914,  -24.721, -14.986,
                                          -24.100, -10.708, -26.662, -22.179, -26.0,   -30.0};
    constexpr double a[3][species] = {{1, 2, 2, 0, 0, 1, 0, 0, 0, 1, 0, 2},
                                      {0, 0, 0, 1, 2, 1, 1, 0, 0, 0, 0, 0},
                                      {0, 0, 1, 0, 0, 0, 1, 1, 2, 1, 3, 2}};
    constexpr double b[3] = {2.0, 1.0, 1.0};
    Model model;
    model.base = 0;
    model.second_derivatives = Second_Derivatives::lagrangian;
    std::vector<Formula> n;
    Formula total;
    for (int j = 0; j < species; ++j) {
        n.push_back(model.add_variable(1e-300, 1.0));
        total += n[j];
    }
    for (int e = 0; e < 3; ++e) {
        Formula balance;
        for (int j = 0; j < species; ++j)
            if (a[e][j] != 0.0) balance += a[e][j] * n[j];
        model.add_row(balance == b[e]);
    }
    // The objective as sum_j (c_j n_j + n_j log n_j) - S log S, S = sum_j n_j, whose curvature 1/n_j stays finite
    // however small n_j is; its value and gradient are computed as a user writes them.
    const auto energy = [](const Formula& t, double coefficient) {
        const auto curve = [=](double v) {
            return Curve_Point{coefficient * v + v * std::log(v), coefficient + std::log(v) + 1.0, 1.0 / v};
        };
        return compose(curve, t);
    };
    Formula objective = -energy(total, 0.0);
    for (int j = 0; j < species; ++j) objective += energy(n[j], c[j]);
    model.minimize(objective);
    const int objective_row = model.objective_row;
    model.after_fdeval = [=](Evaluation_Call& call) {
        if (call.row != objective_row) return;
        double sum = 0.0;
        for (int j = 0; j < species; ++j) sum += call.x[j];
        call.g = 0.0;
        for (int j = 0; j < species; ++j) call.g += call.x[j] * (c[j] + std::log(call.x[j] / sum));
        if (call.mode != XOI_EVALUATE_DERIVATIVES) return;
        for (int j = 0; j < species; ++j) call.jacobian[j] = c[j] + std::log(call.x[j] / sum);
    };
    const Result result = solve(model);
    ASSERT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << result.log.text();
    EXPECT_NEAR(result.objective, -47.7610908674, 1e-7) << result.log.text();
    EXPECT_TRUE(is_optimal(model, result)) << result.log.text();
}

// A curvature of 2e11 leaves the reduced gradient at the best point that rounding allows far above RTREDG. The reduced
// Hessian, and then the reduced gradient itself, find nothing to gain there: the point is optimal.
TEST(MainLoop, AGradientThatRoundingKeepsLargeIsOptimalOnceBothDirectionsFindNothing) {
    Model model;
    model.second_derivatives = Second_Derivatives::lagrangian;
    const Formula x = model.add_variable(-infinity, 1.0), y = model.add_variable(-infinity, 0.0);
    model.add_row(x + y <= 10.0);
    constexpr double centre = 3.14159265358979;
    model.minimize(1e11 * square(x - centre) + square(y - 1.0) + x * y);
    const Result result = solve(model);
    ASSERT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << result.log.text();
    EXPECT_NEAR(result.objective, centre - centre * centre / 4.0, 1e-9);  // x = centre, y = 1 - x/2 to 1e-11
}

/// The largest amount by which the point reported misses a row's limit, in the model's own units.
double largest_row_violation(const Model& model, const Result& result) {
    double largest = 0.0;
    for (const Row& row : model.rows) {
        if (row.type == XOI_ROW_FREE) continue;
        const double miss = result[row.function] - row.rhs;
        const double violation = row.type == XOI_ROW_EQUAL  ? std::abs(miss)
                                 : row.type == XOI_ROW_LESS ? std::max(miss, 0.0)
                                                            : std::max(-miss, 0.0);
        largest = std::max(largest, violation);
    }
    return largest;
}

// The floor of the Newton tolerance is in the scaled model, and may lie above RTNWTR. An optimum holds every row to
// RTNWTR in the model's units all the same, or is not called optimal.
TEST(MainLoop, AnOptimumHoldsItsRowsToTheTolerancePromisedInTheModelsUnits) {
    constexpr double promised = 6.37e-7;  // RTNWTR by default
    std::vector<Classic_Problem> problems = classic_problems();
    problems.push_back({"badly scaled", Model{}, 0.0});
    add_badly_scaled_equations(problems.back().model);
    int optimal = 0;
    for (const double floor : {1e-5, 4.05e-8}) {
        for (Classic_Problem& problem : problems) {
            problem.model.options = {{"RTNWMI", floor}};
            const Result result = solve(problem.model);
            if (result.model_status != XOI_MODEL_LOCALLY_OPTIMAL && result.model_status != XOI_MODEL_OPTIMAL) {
                EXPECT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_FEASIBLE) << problem.name << result.log.text();
                continue;
            }
            ++optimal;
            EXPECT_LE(largest_row_violation(problem.model, result), promised)
                << problem.name << " with RTNWMI " << floor << result.log.text();
        }
    }
    EXPECT_GE(optimal, static_cast<int>(problems.size()));
}

// A row whose values stay 1e-10 from its right-hand side whatever the point, as rounding can keep them, cannot hold
// to a smaller RTNWTR. The Newton iterations go below their floor for it, and stop; the point is then not optimal, nor
// feasible in the model's units.
TEST(MainLoop, APointWhoseRowCannotHoldToTheToleranceIsNotCalledOptimal) {
    for (const double tolerance : {6.37e-7, 1e-11}) {
        Model model;
        const Formula x = model.add_variable(-infinity, 1.0), y = model.add_variable(-infinity, 1.0);
        model.add_row(exp(x) + exp(y) == 3.0);
        model.minimize(square(x) + square(y - 2.0) + x * y);
        model.after_fdeval = [](Evaluation_Call& call) {
            if (call.row == 1 && call.mode != XOI_EVALUATE_DERIVATIVES) call.g += std::copysign(1e-10, call.g - 3.0);
        };
        model.options = {{"RTNWTR", tolerance}};
        const Result result = solve(model);
        if (tolerance > 1e-10) {
            EXPECT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << result.log.text();
        } else {
            EXPECT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_INFEASIBLE) << result.log.text();
            EXPECT_TRUE(stops_short_of_an_optimum(result, short_of_newton_tolerance));
        }
    }
}

// A constant in the objective makes its value large and leaves its derivatives as they were, so it says nothing about
// whether a point is stationary. Every answer called optimal must be, scaled or not, and whether the objective is a
// row or a variable that a row defines with a large coefficient, whose terms are not the objective's; without the
// constant the answers are optimal.
TEST(MainLoop, AConstantInTheObjectiveMakesNoPointOptimal) {
    for (const double constant : {0.0, 1e8, 1e12, 1e14, 1e16})
        for (const bool scaled : {true, false})
            for (const bool as_variable : {false, true}) {
                const std::string label = "constant " + std::to_string(constant) + (scaled ? " scaled" : " unscaled") +
                                          (as_variable ? " variable" : " row");
                Model model;
                model.options = {{"LSSCAL", scaled}};
                const Formula x = model.add_variable(-10.0, -1.2, 10.0), y = model.add_variable(-10.0, 1.0, 10.0);
                const Formula z = model.add_variable(-10.0, 0.5, 10.0);
                model.add_row(x + y + z <= 5.0);
                const Formula gap = 1e8 * square(y - square(x)) + square(1.0 - x) + square(z);
                if (as_variable) {
                    const Formula objective = model.add_variable();
                    model.add_row(1e9 * objective == 1e9 * (constant + gap));
                    model.minimize(objective);
                } else {
                    model.minimize(constant + gap);
                }
                const Result result = solve(model);
                if (constant == 0.0) {
                    EXPECT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << label;
                }
                if (result.model_status == XOI_MODEL_LOCALLY_OPTIMAL) {
                    // The only stationary point is the minimum (1, 1, 0).
                    EXPECT_LE(result[gap], 1e-8) << label;
                    if (!as_variable) {
                        EXPECT_TRUE(is_optimal(model, result)) << label;
                    }
                } else {
                    EXPECT_EQ(result.model_status, XOI_MODEL_INTERMEDIATE_FEASIBLE) << label;
                    EXPECT_EQ(result.solver_status, XOI_SOLVER_TERMINATED) << label;
                }
            }
}

// A term of the objective whose variable holds its value while the search goes on is a constant for the tests of
// stationarity, as a constant itself is: a variable on its bound, a fixed one, a free one that its row computes from
// the data alone, with the presolve or as a basic variable without it, and basic ones that rows hold beside a variable
// on its bound or with each other. So is what a variable gained on its way to its bound, in the first step of the
// search for an optimum: the change of the objective since then. Unscaled, the step tests stop the row's slack at the
// true infinity, with x short of its bound, at a point that is not stationary: the large term must not make it pass
// for one, alone or beside a free variable that its row holds at 0. Each model ends as it does without the term, and
// is called optimal only at the optimum, x on its bound. (There the row's value is beyond the true infinity, and is
// reported as that.)
TEST(MainLoop, ATermWhoseVariableHoldsItsValueMakesNoPointOptimal) {
    struct Case {
        const char* name;
        Formula (*term)(Model&);
        bool presolve = true;
    };
    const Case cases[] = {
        {"a constant", [](Model&) { return Formula(1.0); }},
        {"a variable on its bound", [](Model& m) { return m.add_variable(0.0, 1.0, 1.0); }},
        {"a variable that reaches its bound from its other one",
         [](Model& m) {
             const Formula z = m.add_variable(0.0, 0.0, 1.0);
             return z + 0.1 * square(z);
         }},
        {"a variable that reaches its bound from inside",
         [](Model& m) {
             const Formula z = m.add_variable(0.0, 0.5, 1.0);
             return z + 0.1 * square(z);
         }},
        {"a fixed variable", [](Model& m) { return m.add_variable(1.0, 1.0, 1.0); }},
        {"a free variable that its row computes",
         [](Model& m) {
             const Formula z = m.add_variable();
             m.add_row(z == 1.0);
             return z;
         }},
        {"a free variable that its row computes, without the presolve",
         [](Model& m) {
             const Formula z = m.add_variable();
             m.add_row(z == 1.0);
             return z;
         },
         false},
        {"a basic variable that a row holds beside a variable on its bound",
         [](Model& m) {
             const Formula z = m.add_variable(), y = m.add_variable(0.0, 1.0, 1.0);
             m.add_row(z - y == 0.0);
             return z;
         }},
        {"two basic variables that two rows hold",
         [](Model& m) {
             const Formula z = m.add_variable(), y = m.add_variable();
             m.add_row(z + y == 2.0);
             m.add_row(z - y == 0.0);
             return z;
         }},
    };
    for (const Case& c : cases) {
        for (const auto& [scaled, free] : {std::pair{false, false}, {false, true}, {true, false}}) {
            const auto solve_with = [&](double weight) {
                Model model;
                model.options = {{"RTMAXV", 1e5}, {"LSSCAL", scaled}, {"RTMAXJ", 1e30}, {"LSPRET", c.presolve}};
                const Formula x = model.add_variable(0.0, 1.0, 99999.0);
                model.add_row(2.0 * pow(x, 6.0) >= 1.0);
                if (free) model.add_row(model.add_variable() == 0.0);
                model.maximize(2.0 * x + weight * c.term(model));
                return solve(model);
            };
            const Result plain = solve_with(0.0);
            for (const double weight : {1e9, 1e12}) {
                SCOPED_TRACE(testing::Message() << c.name << (scaled ? ", scaled" : ", unscaled")
                                                << (free ? ", beside a free variable" : "") << ", weight " << weight);
                const Result result = solve_with(weight);
                EXPECT_EQ(result.model_status, plain.model_status) << result.log.text();
                EXPECT_EQ(result.solver_status, plain.solver_status);
                if (result.model_status == XOI_MODEL_LOCALLY_OPTIMAL) {
                    EXPECT_EQ(result.variables.value[0], 99999.0);
                }
            }
        }
    }
}

TEST(MainLoop, NoStepCrossesARidgeToAWorsePoint) {
    Model model;
    const Formula x = model.add_variable(-infinity, -5.0);
    const Formula y = model.add_variable(-infinity, -7.0);
    model.minimize(30.0 * square(sin(7.0 * x) * cos(7.0 * y)) + 100.0 * sqrt(0.01 + square(x - y)) +
                   100.0 * sqrt(0.01 + square(x)));
    double best = infinity;
    model.on_progress = [&best](const Progress_Call& call) {
        if (call.integers[1] < 3) return 0;  // not feasible yet
        EXPECT_LT(call.reals[1], 1.01 * best);
        best = std::min(best, call.reals[1]);
        return 0;
    };
    EXPECT_TRUE(is_optimal(model, solve(model), 1e-4));
    EXPECT_LT(best, infinity);
}

TEST(MainLoop, AnObjectiveThatRunsAwayIsUnboundedHoweverLargeItGets) {
    Model model;
    const Formula x = model.add_variable(-infinity, 1.0);
    const Formula y = model.add_variable(-infinity, 1.0);
    model.minimize(x + 3.8 * y);
    EXPECT_EQ(solve(model).model_status, XOI_MODEL_UNBOUNDED);
}

TEST(MainLoop, EndsNearAKink) {
    Model model;
    const Formula x = model.add_variable(-infinity, 3.0);
    const Formula y = model.add_variable(-infinity, -2.0);
    model.minimize(abs(x - 1.0) + square(y - x));
    const Result result = solve(model);
    EXPECT_TRUE(is_feasible(model, result));
    EXPECT_NEAR(result[x], 1.0, 1e-3) << result.log.text();
}

TEST(MainLoop, ConcaveModelWithoutSlpEndsAtAVertex) {
    Model model;
    Formula sum, objective;
    for (int k = 1; k <= 12; ++k) {
        const Formula x = model.add_variable(-1.0, 0.01 * k, 1.0 + k);
        sum += x;
        objective -= square(x) + 0.1 * sin(3.0 * x);
    }
    model.add_row(sum <= 50.0);
    model.minimize(objective);
    model.second_derivatives = Second_Derivatives::lagrangian;
    model.options = {{"LSESLP", false}, {"LFNSUP", 5}};
    EXPECT_TRUE(is_optimal(model, solve(model)));
}

TEST(MainLoop, RefusesToRunAgainOrWithInconsistentTolerances) {
    const std::pair<const char*, const char*> cases[] = {
        {"INPUT\nOPTIMIZE\nOPTIMIZE\nOUTPUT\nEXIT\n", "Restart of the optimization from state no   7 is illegal."},
        {"RTNWMI 1e-5\nRTNWMA 1e-6\n", "MAJOR ERROR - TERMINATE"},
    };
    for (const auto& [program, text] : cases) {
        Model model = classic_problem("projection").model;
        model.options_file = program;
        const Result result = solve(model);
        EXPECT_EQ(result.code, XOI_ERROR_NO_OUTPUT);
        EXPECT_TRUE(result.log.contains(text)) << result.log.text();
    }
}

TEST(MainLoop, ARelaxedSlackPutBackOnItsBoundLeavesAResidual) {
    // Phase 0 ends with two slacks just outside their bounds, in rows with large scale factors.
    Model model;
    const Formula x = model.add_variable(-infinity, -2.49, infinity), y = model.add_variable(-infinity, 2.22, infinity);
    const Formula z = model.add_variable(-infinity, -9.7, infinity);
    model.add_row(z + x * exp(y) == 0.032);
    model.add_row(z + x * exp(2.0 * y) == 0.056);
    model.add_row(z + x * exp(3.0 * y) == 0.099);
    model.options = {{"LSTCRS", true}};
    const Result result = solve(model);
    EXPECT_TRUE(result.model_status != XOI_MODEL_LOCALLY_OPTIMAL || is_feasible(model, result, 1e-3));
}

TEST(MainLoop, TheSelfTestsAcceptATriangularBasisThatAReinversionRefuses) {
    Model model;
    const Formula x = model.add_variable(-infinity, 1.0), y = model.add_variable(-infinity, 1.0);
    model.add_row(1e9 * x + y * y <= 2e9);
    model.add_row(x * x * x == 2.0);
    model.minimize(square(y - 3.0));
    model.options = {{"LSTSLU", true}, {"LSSCAL", false}, {"LSPRET", false}, {"LSFCZE", true}, {"LOINVL", 1}};
    const Result result = solve(model);
    EXPECT_TRUE(result.log.contains("Failure of Reinversion immediately after inversion."));
    EXPECT_EQ(result.code, 0);
}

}  // namespace
}  // namespace xolner::test

// The ways in which phase 0 can end a solve by itself, as the caller sees them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "feasibility/phase_zero.hpp"
#include "messages/numbered_messages.hpp"
#include "support/solution_checks.hpp"

namespace xolner::test {
namespace {

constexpr int square_system = 1;
constexpr int recursive_model = 2;

/// The longest line of a message that has no parameters.
std::string line_of(Message message) {
    Test_Record record;
    Xonmsg(record.XMI, message, Delivery::document);
    const auto& lines = record.log().document;
    return *std::max_element(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.size() < b.size(); });
}

/// x itself, as a nonlinear term that cannot be evaluated above `limit`.
Formula defined_up_to(double limit, const Formula& x) {
    return compose([=](double t) { return Curve_Point{t <= limit ? t : std::nan(""), 1.0, 0.0}; }, x);
}

/// The most by which a row or a bound is missed at the point reported, in the model's own units.
double largest_miss(const Model& model, const Result& result) {
    double largest = 0.0;
    for (const Row& row : model.rows) {
        const double excess = result[row.function] - row.rhs;
        if (row.type == XOI_ROW_EQUAL) largest = std::max(largest, std::abs(excess));
        if (row.type == XOI_ROW_LESS) largest = std::max(largest, excess);
        if (row.type == XOI_ROW_GREATER) largest = std::max(largest, -excess);
    }
    for (std::size_t j = 0; j < model.variables.size(); ++j) {
        const double value = result.variables.value[j];
        largest = std::max({largest, model.variables[j].lower - value, value - model.variables[j].upper});
    }
    return largest;
}

struct Ending {
    const char* name;
    int kind;  // for XOIDEF_SQUARE
    // The variables are free and start at 1.
    void (*build)(Model& model, const Formula& x, const Formula& y);
    int model_status;
    std::string text;         // in the log
    const char* report = "";  // the beginning of a text for ErrMsg
    int solver_status = 0;    // checked when set
};

std::vector<Ending> endings() {
    using X = const Formula&;
    return {
        {"square", square_system,
         [](Model& m, X x, X y) {
             m.rows = {square(x) + y == 7.0, x - exp(0.1 * y) == 0.5};
         },
         XOI_MODEL_SOLVED, line_of(Message::square_system_solved)},
        {"square linear", square_system,
         [](Model& m, X x, X y) {
             m.rows = {x + y == 7.0, x - y == 1.0};
         },
         XOI_MODEL_SOLVED_UNIQUE, line_of(Message::square_system_solved)},
        {"square count", square_system, [](Model& m, X x, X y) { m.rows = {square(x) + square(y) == 7.0}; },
         XOI_MODEL_LOCALLY_INFEASIBLE, "non-fixed variables (2)"},
        {"square count with an inequality", square_system,
         [](Model& m, X x, X y) {
             m.rows = {square(x) + square(y) == 7.0, x - y <= 1.0};
         },
         XOI_MODEL_LOCALLY_INFEASIBLE, "and of the slacks of inequalities (1)"},
        {"square overdetermined", square_system,
         [](Model& m, X x, X y) {
             m.rows = {x == 2.0, y == 2.0, x + y == 5.0};
         },
         XOI_MODEL_INFEASIBLE, line_of(Message::pretriangular_no_free_variable), "Equation has no non-fixed"},
        // A square system that fails the solver's tests where every row holds in the caller's units is no infeasible
        // model.
        {"square redundant", square_system,
         [](Model& m, X x, X y) {
             m.rows = {x == 2.0, y == 2.0, x + y == 4.0};
         },
         XOI_MODEL_SOLVED_SINGULAR, line_of(Message::pretriangular_no_free_variable), "", XOI_SOLVER_NORMAL},
        // x^2 + y = 2 computed with terms of 1e8, and of 1e10: the row's scale factor hides a residual above RTNWTR
        // behind one that meets the Newton tolerance.
        {"square whose scaled row hides a residual", square_system,
         [](Model& m, X x, X y) {
             m.rows = {square(x + 1e4) - 2e4 * x + y == 1e8 + 2.0, x - y == 0.0};
             m.variables[0].start = 3.0;
             m.variables[1].start = 0.5;
         },
         XOI_MODEL_SOLVED, line_of(Message::square_system_solved), "", XOI_SOLVER_NORMAL},
        {"square whose scaled row hides a larger residual", square_system,
         [](Model& m, X x, X y) {
             m.rows = {square(x + 1e5) - 2e5 * x + y == 1e10 + 2.0, x - y == 0.0};
             m.variables[0].start = 3.0;
             m.variables[1].start = 0.5;
         },
         XOI_MODEL_SOLVED, line_of(Message::square_system_solved), "", XOI_SOLVER_NORMAL},
        // A linear system whose right-hand side is stored to 7.6e-6 only: no point holds its first row to RTNWTR,
        // which the Newton steps meet in the solver's units. Solvable, so never infeasible.
        {"square linear with a row beyond reach of RTNWTR", square_system,
         [](Model& m, X x, X y) {
             m.rows = {1e5 * x + y == (1e5 + 1.0) * 1e6 + 0.7, x - y == 0.0};
             m.variables[0].start = 3.0;
             m.variables[1].start = 0.5;
         },
         XOI_MODEL_INTERMEDIATE_INFEASIBLE, line_of(Message::square_slow_convergence), "", XOI_SOLVER_TERMINATED},
        // From farther away the steps with the first factors gain less than a third each, once below the tight
        // tolerance: fresh factors, not the rounding, are what they lack.
        {"square whose chord steps slow down below the tight tolerance", square_system,
         [](Model& m, X x, X y) {
             m.rows = {square(x + 1e4) - 2e4 * x + y == 1e8 + 2.0, x - y == 0.0};
             m.variables[0].start = 5.0;
             m.variables[1].start = 0.5;
         },
         XOI_MODEL_SOLVED, line_of(Message::square_system_solved), "", XOI_SOLVER_NORMAL},
        // The presolve solves a row to a tolerance relative to its size, 4.5e-4 here, and a relaxed inequality holds
        // to a bound tolerance that allows for the rounding of large terms, 1.5e-3 here.
        {"square with a presolved row that misses in the caller's units", square_system,
         [](Model& m, X x, X y) {
             m.rows = {1e8 * square(x) == 2e8, x - y == 0.0};
             m.variables[0].start = 1.5;
             m.variables[1].start = 0.5;
         },
         XOI_MODEL_INTERMEDIATE_INFEASIBLE, line_of(Message::square_slow_convergence), "", XOI_SOLVER_TERMINATED},
        {"square with a relaxed inequality that misses in the caller's units", square_system,
         [](Model& m, X x, X y) {
             m.rows = {x + y == 20.0, x - y == 0.0, 1e3 * x + 1e3 * y >= 2e4 + 1.5e-3};
             m.variables[0].start = 3.0;
             m.variables[1].start = 0.5;
         },
         XOI_MODEL_INTERMEDIATE_INFEASIBLE, line_of(Message::square_slow_convergence), "", XOI_SOLVER_TERMINATED},
        // Declared recursive as well, the same system is solved by the presolve alone, to the same tolerance.
        {"square and recursive with a presolved row that misses in the caller's units", square_system,
         [](Model& m, X x, X y) {
             m.rows = {1e8 * square(x) == 2e8, x - y == 0.0};
             m.variables[0].start = 1.5;
             m.variables[1].start = 0.5;
             m.options = {{"LSTRIA", true}};
         },
         XOI_MODEL_INTERMEDIATE_INFEASIBLE, line_of(Message::square_slow_convergence), "", XOI_SOLVER_TERMINATED},
        {"square and recursive", square_system,
         [](Model& m, X x, X y) {
             m.rows = {square(x) == 2.0, x - y == 0.0};
             m.options = {{"LSTRIA", true}};
         },
         XOI_MODEL_SOLVED, line_of(Message::recursive_model_solved), "", XOI_SOLVER_NORMAL},
        {"square and declared recursive, but not", square_system,
         [](Model& m, X x, X y) {
             m.rows = {x + y == 7.0, x - y == 1.0};
             m.options = {{"LSTRIA", true}};
         },
         XOI_MODEL_ERROR_NO_SOLUTION, line_of(Message::not_recursive)},
        {"square at the rounding floor of a row", square_system,
         [](Model& m, X x, X y) {
             // x^2 + y = 2, computed with terms of 1e8, which leave a residual that the tightest tolerance cannot reach
             m.rows = {square(x + 1e4) - 2e4 * x + y == 1e8 + 2.0, x - y == 0.0};
             m.variables[0].start = 3.0;
             m.variables[1].start = 0.5;
             m.options = {{"RTNWMI", 1e-13}, {"LSSCAL", false}};
         },
         XOI_MODEL_INTERMEDIATE_FEASIBLE, line_of(Message::square_slow_convergence), "", XOI_SOLVER_TERMINATED},
        {"square root beyond a bound", square_system,
         [](Model& m, X x, X y) {
             m.rows = {x + y == 7.0, x - y == 1.0};
             m.variables[0].upper = 2.0;
             m.options = {{"LFDEGI", 0}};
         },
         XOI_MODEL_INFEASIBLE, line_of(Message::square_bound_exceeded), "The variable tries to exceed"},
        {"square violated inequality", square_system,
         [](Model& m, X x, X y) {
             m.rows = {x + y == 2.0, x - y == 0.0, x + y <= 1.0};
         },
         XOI_MODEL_INFEASIBLE, line_of(Message::square_slow_convergence)},
        {"recursive", recursive_model,
         [](Model& m, X x, X y) {
             m.rows = {square(y) - x == 5.0, x == 4.0};
             m.options = {{"LSPRET", false}};
         },
         XOI_MODEL_LOCALLY_OPTIMAL, line_of(Message::recursive_model_solved)},
        {"recursive with a row that misses in the caller's units", recursive_model,
         [](Model& m, X x, X y) {
             m.rows = {1e8 * square(x) == 2e8, x - y == 0.0};
             m.variables[0].start = 1.5;
             m.variables[1].start = 0.5;
         },
         XOI_MODEL_INTERMEDIATE_INFEASIBLE, line_of(Message::square_slow_convergence), "", XOI_SOLVER_TERMINATED},
        // Declared by the option, with an objective: the rows determine every variable, and the objective with them.
        {"recursive with an objective and a row that misses in the caller's units", 0,
         [](Model& m, X x, X y) {
             m.rows = {1e8 * square(x) == 2e8, x - y == 0.0};
             m.minimize(y);
             m.variables[0].start = 1.5;
             m.variables[1].start = 0.5;
             m.options = {{"LSTRIA", true}};
         },
         XOI_MODEL_INTERMEDIATE_INFEASIBLE, line_of(Message::square_slow_convergence), "", XOI_SOLVER_TERMINATED},
        // The rows determine x and y, but not the objective: it is to be optimized, at z = 0.
        {"recursive with an objective that no row determines", 0,
         [](Model& m, X x, X y) {
             m.rows = {x == 2.0, y - x == 0.0};
             m.minimize(m.add_variables(1, 0.0, 1.0, 10.0)[0]);
             m.set(XOIDEF_EMPTYCOL, 1);
             m.options = {{"LSTRIA", true}};
         },
         XOI_MODEL_ERROR_NO_SOLUTION, line_of(Message::not_recursive)},
        // A model that does not fit the declaration may be feasible, even where it starts.
        {"not recursive", recursive_model,
         [](Model& m, X x, X y) {
             m.rows = {x + y == 7.0, x - y == 1.0};
         },
         XOI_MODEL_ERROR_NO_SOLUTION, line_of(Message::not_recursive)},
        {"not recursive at a feasible start", recursive_model,
         [](Model& m, X x, X y) {
             m.rows = {x + y == 2.0, x * y == 1.0};
         },
         XOI_MODEL_ERROR_NO_SOLUTION, line_of(Message::not_recursive)},
        {"recursive small pivot", recursive_model,
         [](Model& m, X x, X y) {
             m.rows = {x == 4.0, square(y - 1.0) == x};
         },
         XOI_MODEL_ERROR_NO_SOLUTION, line_of(Message::not_recursive_small_pivot),
         "Pivot too small for triangular model."},
        {"recursive with artificials", recursive_model,
         [](Model& m, X x, X y) {
             m.rows = {x == 4.0, y == x};
             m.variables[0].upper = 2.0;
         },
         XOI_MODEL_INFEASIBLE, "Introduce an artificial in row"},
        {"fixed row violated", 0,
         [](Model& m, X x, X y) {
             m.rows = {x == 2.0, y == 2.0, x + y == 5.0};
         },
         XOI_MODEL_INFEASIBLE, line_of(Message::pretriangular_inconsistent), "Inconsistency"},
        {"slack at bound", 0,
         [](Model& m, X x, X y) {
             m.rows = {x == 2.0, y == 2.0, x + y <= 3.0};
         },
         XOI_MODEL_INFEASIBLE, line_of(Message::pretriangular_slack_at_bound), "Inconsistency"},
        {"zero pivot", 0,
         [](Model& m, X x, X y) {
             m.rows = {square(x - 1.0) == 4.0, y == x};
         },
         XOI_MODEL_LOCALLY_INFEASIBLE, line_of(Message::pretriangular_pivot_too_small), "Inconsistency"},
        {"variable at infinity", 0,
         [](Model& m, X x, X y) {
             m.rows = {1e-6 * x == 1e11, y == x};
         },
         XOI_MODEL_INFEASIBLE, line_of(Message::hint_change_rtmaxv), "Inconsistency"},
        // There is a root at -2, so the model must not be called infeasible.
        {"kink", 0,
         [](Model& m, X x, X y) {
             m.rows = {abs(x - 0.3) - 3.3 * exp(-square(2.0 * x + 4.0)) == -1.0, y == x};
         },
         XOI_MODEL_LOCALLY_INFEASIBLE, line_of(Message::pretriangular_discontinuous), "Equation or derivative"},
        {"post-triangular variable at infinity", 0,
         [](Model& m, X x, X y) {
             m.rows = {x == 1e10, 1e-6 * y == x};
             m.options = {{"LSPRET", false}};
         },
         XOI_MODEL_LOCALLY_INFEASIBLE, line_of(Message::hint_change_rtmaxv), "Free variable becomes too large"},
    };
}

TEST(Outcome, StatusMessageAndReportMatchTheCause) {
    for (const Ending& ending : endings()) {
        SCOPED_TRACE(ending.name);
        Model model;
        const auto x = model.add_variables(2, -infinity, 1.0);
        ending.build(model, x[0], x[1]);
        model.set(XOIDEF_SQUARE, ending.kind);
        const Result result = solve(model);

        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.model_status, ending.model_status);
        EXPECT_TRUE(result.log.contains(ending.text)) << result.log.text();
        // A failed square system says so where its point holds all the same, and only there.
        if (ending.kind == square_system) {
            const bool holds = ending.model_status == XOI_MODEL_SOLVED_SINGULAR ||
                               ending.model_status == XOI_MODEL_INTERMEDIATE_FEASIBLE;
            EXPECT_EQ(
                result.log.contains("The point satisfies every row and bound to RTNWTR in the units of the model."),
                holds)
                << result.log.text();
        }
        const bool judges_point = ending.model_status != XOI_MODEL_ERROR_NO_SOLUTION;
        if (!judges_point) {
            EXPECT_EQ(result.solver_status, XOI_SOLVER_SETUP_FAILURE);
        } else if (ending.solver_status != 0) {
            EXPECT_EQ(result.solver_status, ending.solver_status);
        }
        // A solved system, and a recursive one called optimal, holds every row in the caller's units.
        const bool solved = ending.model_status == XOI_MODEL_SOLVED_UNIQUE || ending.model_status == XOI_MODEL_SOLVED ||
                            ending.model_status == XOI_MODEL_SOLVED_SINGULAR ||
                            ending.model_status == XOI_MODEL_OPTIMAL ||
                            ending.model_status == XOI_MODEL_LOCALLY_OPTIMAL;
        if (solved) {
            EXPECT_LE(largest_miss(model, result), 6.37e-7);  // RTNWTR by default, in the model's units
        }
        if (judges_point && ending.model_status != XOI_MODEL_INFEASIBLE &&
            ending.model_status != XOI_MODEL_LOCALLY_INFEASIBLE &&
            ending.model_status != XOI_MODEL_INTERMEDIATE_INFEASIBLE) {
            EXPECT_TRUE(is_feasible(model, result));
        } else if (*ending.report != '\0') {
            EXPECT_THAT(result.error_reports,
                        testing::Contains(testing::Field(&Error_Report::text, testing::StartsWith(ending.report))));
        }
    }
}

TEST(Outcome, AnInfiniteResidualAtTheStartIsAFunctionError) {
    Model model;
    const auto x = model.add_variables(2, -infinity, 1.0);
    model.rows = {square(x[0]) + x[1] == 7.0, x[0] - square(x[1]) == 0.5};
    model.after_fdeval = [](Evaluation_Call& call) { call.g = infinity; };
    const Result result = solve(model);
    EXPECT_EQ(result.code, 0) << result.log.text();
    EXPECT_EQ(result.solver_status, XOI_SOLVER_EVALUATION_LIMIT);
}

struct Domain_Case {
    const char* name;
    void (*build)(Model& model, const Formula& x, const Formula& y);
    std::optional<Message> failure;
};

TEST(Outcome, FunctionErrorsAreAvoidedOrLocated) {
    using X = const Formula&;
    const Domain_Case cases[] = {
        {"presolve step is cut",
         [](Model& m, X x, X y) {
             m.rows = {square(defined_up_to(3.0, x)) == 4.0, square(y) == 4.0};
         },
         {}},
        {"Newton step is cut and lands on a feasible point",
         [](Model& m, X x, X y) {
             m.rows = {square(defined_up_to(3.0, x)) >= 4.0, y == 1.0};
             m.variables[0].lower = 0.0;
         },
         {}},
        {"triangular crash is given up",
         [](Model& m, X x, X y) {
             const Formula z = m.add_variable(-50.0, 0.0, 50.0);
             const Formula w = m.add_variable(0.0, 0.0, 50.0);
             m.rows = {x + z == 5.0, defined_up_to(3.0, z) + y + w + x == 8.0};
             m.options = {{"LSTCRS", true}, {"LSPOST", false}};
         },
         {}},
        {"in the presolve",
         [](Model& m, X x, X y) {
             m.rows = {x == 4.0, defined_up_to(3.0, x) + y == 0.0};
         },
         Message::function_error_pretriangular},
        {"after the presolve",
         [](Model& m, X x, X y) {
             m.rows = {x == 4.0, defined_up_to(3.0, x) + y * m.add_variable(0.0, 1.0) == 0.0};
         },
         Message::function_error_after_pretriangular},
        {"at every step", [](Model& m, X x, X y) { m.rows = {defined_up_to(0.5, x) + defined_up_to(0.5, y) == 4.0}; },
         Message::function_error_phase_zero},
        // z and the last row's variable are post-triangular. Phase 0 leaves z where it started, and the adjustment at
        // its end moves z to x = 4, where the last row is undefined.
        {"in a post-triangular row",
         [](Model& m, X x, X y) {
             const Formula z = m.add_variable();
             m.rows = {x + y == 7.0, x - y == 1.0, z == x, m.add_variable() == defined_up_to(3.0, z)};
         },
         Message::function_error_posttriangular},
    };
    for (const Domain_Case& test : cases) {
        SCOPED_TRACE(test.name);
        Model model;
        const auto x = model.add_variables(2, -infinity, 0.5);
        test.build(model, x[0], x[1]);
        model.set(XOIDEF_ERRLIM, 1000);
        int errors = 0;
        model.after_fdeval = [&](Evaluation_Call& call) { errors += call.error_count; };
        const Result result = solve(model);

        EXPECT_GT(errors, 0);
        EXPECT_EQ(result.code, 0);
        if (test.failure) {
            EXPECT_TRUE(result.log.contains(line_of(*test.failure))) << result.log.text();
            EXPECT_EQ(result.solver_status, XOI_SOLVER_EVALUATION_LIMIT);
        } else {
            EXPECT_TRUE(is_feasible(model, result));
        }
    }
}

/// Whether every row, the objective among them, can be evaluated at the point reported.
bool defined_at_point(const Model& model, const Result& result) {
    return std::ranges::all_of(model.rows,
                               [&](const Row& row) { return std::isfinite(row.function(result.variables.value)); });
}

struct Domain_Edge {
    const char* name;
    void (*build)(Model& model);
    int error_limit;
    bool optimal;  // or else not feasible within the domain
};

TEST(Outcome, ThePointReportedIsInsideTheDomain) {
    const Domain_Edge cases[] = {
        // The step of phase 0 puts x on its bound, where x log x is undefined.
        {"objective undefined at a bound",
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 0.5, 4.0);
             const Formula y = m.add_variable(-4.0, 0.5, 4.0);
             m.add_row(x + y == -1.0);
             m.minimize(x * log(x) + y);
             m.variables[0].status = 1;
             m.set(XOIDEF_INISTAT, 1);
         },
         1000, true},
        // The line search ends near x = 0, close enough to call x arrived at its bound, where x log x is undefined.
        // The optimum lies at x = exp(-11).
        {"a superbasic close to a bound where the objective is undefined",
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 2.0, 4.0);
             const Formula y = m.add_variable(-4.0, 0.5, 4.0);
             m.add_row(x + y <= 3.0);
             m.minimize(x * log(x) + 10.0 * x + square(y));
         },
         1000, true},
        // Here x is basic in the row, and a line search ends with it just as close to x = 0. The optimum lies at
        // x = exp(-26).
        {"a basic variable close to a bound where the objective is undefined",
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 1.0, 4.0);
             const Formula y = m.add_variable();
             m.add_row(x + y + 0.1 * square(y) <= 1.0);
             m.minimize(x * log(x) + 25.0 * x - y);
         },
         1000, true},
        // x starts within its tolerance of 0, and the first choice of superbasics would put it there, where the row
        // and the objective are undefined.
        {"a superbasic that starts close to a bound where the rows are undefined",
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 1e-10, 4.0);
             const Formula y = m.add_variable(-4.0, 0.5, 4.0);
             m.add_row(x * log(x) + y <= 3.0);
             m.minimize(x * log(x) + square(y - 1.0));
         },
         1000, true},
        // The Newton steps that tighten the point before the end would stop x, basic in the row, on x = 0. The optimum
        // lies at x = exp(-21).
        {"a Newton step of the final tightening stopped on a bound where the objective is undefined",
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 1.0, 4.0);
             const Formula y = m.add_variable(-infinity, 0.0, infinity);
             m.add_row(x + square(y) == 1.0);
             m.minimize(x * log(x) + 20.0 * x + square(y - 1.0));
         },
         1000, true},
        // Here x stands just beside 0 when those steps begin, and a step of no length would put it there. The optimum
        // lies at x = exp(-26).
        {"a Newton step of no length from beside a bound where the objective is undefined",
         [](Model& m) {
             const Formula x = m.add_variable(0.0, 3.0, 4.0);
             const Formula y = m.add_variable(-infinity, -2.0, infinity);
             m.add_row(x + y + 0.1 * square(y) <= 1.0);
             m.minimize(x * log(x) + 25.0 * x - y);
         },
         1000, true},
        // All feasible points have x <= -1, and phase 1 heads for them.
        {"feasible points outside the domain",
         [](Model& m) {
             const Formula x = m.add_variable(-4.0, 1.0, 4.0);
             const Formula y = m.add_variable(0.0, 4.0, 4.0);
             const Formula z = m.add_variable(0.0, 1.0, 4.0);
             m.add_row(x + y + z <= 2.0);
             m.add_row(z + y >= 3.0);
             m.minimize(x * log(x) + y);
             m.rows[0].status = m.rows[1].status = 1;
             m.set(XOIDEF_INISTAT, 1);
         },
         1000, false},
        // The root at x = 4 lies where the post-triangular rows cannot be evaluated.
        {"post-triangular rows undefined at the root",
         [](Model& m) {
             const auto x = m.add_variables(2, -infinity, 0.5);
             m.rows = {square(x[0]) == 16.0, x[1] == x[0], m.add_variable() == defined_up_to(3.0, x[1])};
             m.options = {{"LSPRET", false}};
         },
         1000, false},
        {"every step fails until the error limit",
         [](Model& m) {
             const auto x = m.add_variables(2, -infinity, 0.5);
             m.rows = {defined_up_to(0.5, x[0]) + defined_up_to(0.5, x[1]) == 4.0};
         },
         3, false},
        {"every step fails until it is too small",
         [](Model& m) {
             const auto x = m.add_variables(2, -infinity, 0.5);
             m.rows = {defined_up_to(0.5, x[0]) + defined_up_to(0.5, x[1]) == 4.0};
         },
         1000, false},
    };
    for (const Domain_Edge& test : cases) {
        SCOPED_TRACE(test.name);
        Model model;
        test.build(model);
        model.set(XOIDEF_ERRLIM, test.error_limit);
        const Result result = solve(model);

        EXPECT_EQ(result.code, 0);
        EXPECT_TRUE(defined_at_point(model, result)) << result.log.text();
        if (test.optimal) {
            EXPECT_TRUE(is_optimal(model, result));
        } else {
            EXPECT_NE(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL);
        }
    }
}

TEST(Outcome, WarnsWhenAFifthOfTheDerivativesVanish) {
    for (const int zeros : {25, 26}) {
        Model model;
        Formula sum;
        for (int k = 0; k < 100; ++k) sum += square(model.add_variable(-infinity, k < zeros ? 0.0 : 1.0));
        model.add_row(sum <= 1000.0);
        EXPECT_EQ(solve(model).log.contains("derivatives equal to zero"), zeros == 26);
    }
}

}  // namespace
}  // namespace xolner::test

// The line search and the tightening iterations at work inside whole solves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "basis/ratio_tests.hpp"
#include "basis/tangent.hpp"
#include "interface/final_status.hpp"
#include "messages/wall_clock.hpp"
#include "model/variables.hpp"
#include "optimizer/accuracy_check.hpp"
#include "optimizer/final_status.hpp"
#include "optimizer/line_search.hpp"
#include "optimizer/main_loop.hpp"
#include "optimizer/newton_restoration.hpp"
#include "support/classic_problems.hpp"
#include "support/loaded_model.hpp"
#include "support/solution_checks.hpp"

namespace xolner::test {
namespace {

using Options = std::vector<std::pair<std::string, double>>;

/// The largest violation of a bound or a row, from the model's formulas.
double violation(const Model& model, const std::vector<double>& x) {
    double worst = 0.0;
    for (std::size_t j = 0; j < model.variables.size(); ++j) {
        if (x[j] < model.variables[j].lower || x[j] > model.variables[j].upper) return infinity;
    }
    for (const Row& row : model.rows) {
        const double excess = row.function(x) - row.rhs;
        if (row.type == XOI_ROW_EQUAL || row.type == XOI_ROW_LESS) worst = std::max(worst, excess);
        if (row.type == XOI_ROW_EQUAL || row.type == XOI_ROW_GREATER) worst = std::max(worst, -excess);
    }
    return worst;
}

/// Strongly curved rows in a narrow box, with a feasible start, so that steps meet bounds and outrun the factors.
Model curved_model(unsigned seed) {
    std::mt19937 engine(seed);
    const auto between = [&](double low, double high) { return low + (high - low) * (engine() / 4294967296.0); };
    constexpr int n = 8;
    Model model;
    std::vector<Formula> x;
    std::vector<double> start;
    Formula objective;
    for (int j = 0; j < n; ++j) {
        start.push_back(between(-1.0, 1.0));
        const double lower = start[j] - between(0.0, 2.0);
        x.push_back(model.add_variable(lower, start[j], start[j] + between(0.0, 2.0)));
        objective += square(x[j] - between(-3.0, 3.0));
    }
    for (int i = 0; i < 5; ++i) {
        const Formula growth = exp(between(-3.0, 3.0) * x[i]);
        const Formula row = growth + between(-2.0, 2.0) * x[i + 1] * x[i + 2] + x[i + 3];
        model.add_row(i % 3 == 2 ? row <= row(start) + 0.5 : row == row(start));
    }
    model.minimize(objective);
    return model;
}

struct Variant {
    const char* name;
    Options options;
    std::vector<const char*> traces;  // of the paths that it must take
};

class CurvedModels : public testing::TestWithParam<Variant> {};

TEST_P(CurvedModels, StayFeasibleAndDescendToAnOptimum) {
    std::string log;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        Model model = curved_model(seed);
        model.options = GetParam().options;
        model.options.insert(model.options.end(), {{"LSSCAL", false}, {"LOONED", 1}, {"LONEWT", 1}});
        double last_objective = infinity;
        model.on_progress = [&](const Progress_Call& call) {
            if (call.integers[1] < 3) return 0;  // not feasible yet
            EXPECT_LE(violation(model, call.x), 1e-3);
            const double objective = model.rows[model.objective_row].function(call.x);
            EXPECT_LE(objective, last_objective + 1e-2);
            last_objective = objective;
            return 0;
        };
        const Result result = solve(model);
        EXPECT_TRUE(is_optimal(model, result));
        EXPECT_FALSE(result.log.contains("System Error"));
        log += result.log.text();
    }
    for (const char* trace : GetParam().traces) EXPECT_NE(log.find(trace), std::string::npos) << trace;
}

const Variant variants[] = {
    {"Defaults", {}, {"Give up in Xonwtn", "convergence is too slow", "Reinverting at steplength"}},
    {"FewNewtonIterations", {{"LFNWIT", 4}, {"LSESLP", false}}, {"Restarting - new slope="}},
    {"NoRefactorizations", {{"LFRINL", 0}, {"LFRINQ", 0}, {"LFRINS", 0}, {"LMMXST", 1}}, {}},
    {"SpecialMode", {{"LFNOUI", 100}, {"LFNICR", 3}}, {"Solution saved."}},
};
INSTANTIATE_TEST_SUITE_P(, CurvedModels, testing::ValuesIn(variants),
                         [](const auto& test_info) { return test_info.param.name; });

TEST(LineSearch, RebuildsTheBestPointFaithfully) {
    // These go back to an earlier trial point after a step near the bound of a superbasic was shortened or lengthened.
    for (const unsigned seed : {349, 1541, 1590}) {
        Model model = curved_model(seed);
        model.options = {{"RTNWMA", 1e-7}};
        model.on_progress = [&](const Progress_Call& call) {
            if (call.integers[1] < 3) return 0;  // not feasible yet
            EXPECT_NEAR(call.reals[1], model.rows[model.objective_row].function(call.x), 1e-4) << seed;
            EXPECT_LE(violation(model, call.x), 1e-4) << seed;
            return 0;
        };
        EXPECT_TRUE(is_optimal(model, solve(model)));
    }
}

/// A search from 0 along the line x = y, on which the objective has its minimum at 3.5. No variable is known to block.
class Search_On_A_Line : public Loaded_Model {
public:
    explicit Search_On_A_Line(double direction) : Loaded_Model(make_model()) {
        XMI.LFITER = 2;
        Xolner(XMI);
        XMI.LKNSUP = 1;
        XMI.DIR(1) = direction;
        Xotang(XMI, /*all_rows=*/false);
        XMI.RVSLOP = -14.0 * direction;
        XMI.RVOBJA = XMI.RVOBJO;
        XMI.RVTHE3 = 1.0;
        XMI.RVTHMX = 2.0;
        XMI.RVTHMA = 1e9;
        XMI.LJCLCR = XMI.LJCLSB = 0;
    }

private:
    static Model make_model() {
        Model line;
        // Neither range lies within the other, so the presolve cannot take the row away.
        const Formula x = line.add_variable(-1e4, 0.0, 2e4);
        const Formula y = line.add_variable(-2e4, 0.0, 1e4);
        line.add_row(x - y == 0.0);
        line.minimize(square(x - 3.5) + square(y - 3.5));
        line.options = {{"LSESLP", false}, {"LSSCAL", false}};
        return line;
    }
};

TEST(LineSearch, SpecialModeNeverRestartsFromAFarWorsePoint) {
    Search_On_A_Line search(1000.0);
    auto& XMI = search.XMI;
    XMI.LKNOUI = 100;
    XMI.RVTHMX = 1e-3;  // short of the minimum, but the first trial step is 1 all the same
    Xonedm(XMI);
    EXPECT_NEAR(XMI.XSOL(1), 3.5, 1.1);
    EXPECT_NEAR(XMI.XSOL(1), 1000.0 * XMI.RVTHOP, 1e-9);
}

TEST(LineSearch, SpecialModeReturnsAPointOfTheCurveWhereverTheTimeLimitFalls) {
    // The slope at the first trial step, 0.8, still falls, so that point is saved; but the bracket ends at 0.5, which
    // asks for a shorter trial, while the first phase has only the origin and the tangent to rebuild y from. With one
    // clock reading a second, the limit falls at every reading of the search in turn, and last not at all.
    static int seconds = 0;
    for (int limit = 0; limit <= 12; ++limit) {
        SCOPED_TRACE(limit);
        Search_On_A_Line search(2.0);
        auto& XMI = search.XMI;
        XMI.LKNOUI = 100;
        XMI.RVTHMA = 0.8;
        XMI.RTMAXV = 0.5 * std::sqrt(28.0);
        seconds = 0;
        XMI.read_clock = [] { return Clock_Reading{++seconds, 1, 1'000'000}; };
        Xoclst(XMI);
        XMI.RVTIME = limit < 12 ? limit + 0.5 : 1e9;
        Xonedm(XMI);
        ASSERT_FALSE(XMI.failed());
        const double x = XMI.XSOL(1);
        EXPECT_EQ(XMI.XSOL(2), x);
        EXPECT_NEAR(XMI.RVOBJO, 2.0 * (x - 3.5) * (x - 3.5), 1e-9);
    }
}

TEST(LineSearch, TakesNoStepAlongAnOverflowedSlopeOrPastTheTimeLimit) {
    // An infinite slope leaves no minimal step to end the search, and a tangent that cannot be restored.
    for (const bool overflowed : {true, false}) {
        SCOPED_TRACE(overflowed ? "infinite slope" : "time limit");
        Search_On_A_Line search(1.0);
        auto& XMI = search.XMI;
        if (overflowed) XMI.RVSLOP = -infinity;
        if (!overflowed) XMI.RVTIME = -1.0;  // passed, whatever the resolution of the clock
        const std::vector<double> start = elements_of(XMI.XSOL);
        const double objective = XMI.RVOBJO;
        Xonedm(XMI);
        EXPECT_FALSE(XMI.failed());
        EXPECT_EQ(XMI.RVTHOP, 0.0);
        EXPECT_FALSE(XMI.LSONWL);
        EXPECT_EQ(XMI.RVOBJO, objective);
        EXPECT_EQ(elements_of(XMI.XSOL), start);
    }
}

TEST(LineSearch, EndsAtTheLimitOfAFreeVariableOnlyWhereTheObjectiveStillFalls) {
    // x = y, both free, from 0 in the special mode: its first trial step takes them to RTMAXV, 1e5, where the objective
    // is lower than at the origin. The limit is no bound, so that alone does not end the search; the slope there
    // decides. Where the search does end at the limit, only a fall all the way, as fast as the slope promised, makes
    // the model unbounded.
    constexpr double limit = 1e5;
    constexpr double wave = limit / (2.0 * std::numbers::pi + 0.3);  // one period and a little to the limit
    struct Case {
        const char* name;
        Formula (*objective)(const Formula& x, const Formula& y);
        double slope;  // at the origin, per unit of the direction
        bool at_limit;
        int model_status;
    };
    const Case cases[] = {
        {"a minimum at 6e4", [](const Formula& x, const Formula& y) { return square(x - 6e4) + square(y - 6e4); },
         -2.4e5, false, 0},
        {"a fall without end", [](const Formula& x, const Formula& y) { return -x - y; }, -2.0, true,
         XOI_MODEL_UNBOUNDED},
        {"a wave that falls again at the limit",
         [](const Formula& x, const Formula& y) { return -sin(x / wave) - sin(y / wave); }, -2.0 / wave, true,
         XOI_MODEL_INTERMEDIATE_FEASIBLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        const Formula x = model.add_variable();
        const Formula y = model.add_variable();
        model.add_row(x - y == 0.0);
        model.minimize(c.objective(x, y));
        model.options = {{"LSESLP", false}, {"LSSCAL", false}, {"LSPRET", false}, {"LSPOST", false}, {"RTMAXV", limit}};
        Loaded_Model solver(model);
        auto& XMI = solver.XMI;
        XMI.LFITER = 2;
        Xolner(XMI);
        const double direction = 1e6;
        XMI.LKNSUP = 1;
        XMI.DIR(1) = XMI.RVDIRM = direction;
        Xotang(XMI, /*all_rows=*/false);
        XMI.RVSLOP = c.slope * direction;
        Xomxss(XMI, /*max_one=*/false);
        XMI.RVOBJA = XMI.RVOBJO;
        XMI.RVTHE3 = XMI.RVTHMX = XMI.RVTHMA;
        XMI.LJCLCR = 0;  // as the ratio test of the basic variables leaves a bound of +-RTMAXV
        XMI.LKNOUI = 100;
        XMI.RTOBJT = XMI.RTDFMN;  // so tight that the restoration makes a Newton iteration and meets the limit
        Xonedm(XMI);
        SCOPED_TRACE(solver.log().text());
        EXPECT_EQ(XMI.LSRANG, c.at_limit);
        EXPECT_NEAR(XMI.XSOL(1), c.at_limit ? limit : 6e4, 1e3);
        EXPECT_NEAR(XMI.XSOL(2), XMI.XSOL(1), 1e-6);
        if (!XMI.LSRANG) continue;

        double log_time = 0.0;
        Xofsta(XMI, log_time);  // as the main loop ends on a variable at the limit
        judge_final_point(XMI);
        EXPECT_EQ(final_status(XMI).model, c.model_status);
        // The closing lines say no more than the statuses.
        const bool unbounded = c.model_status == XOI_MODEL_UNBOUNDED;
        EXPECT_EQ(solver.log().contains("Unbounded solution"), unbounded);
        EXPECT_EQ(solver.log().contains("the model is not known to be unbounded"), !unbounded);
    }
}

TEST(LineSearch, KeepsLinearRowsWhenItPassesTheBoundOfASuperbasic) {
    Search_On_A_Line search(1.0);
    auto& XMI = search.XMI;
    XMI.XMAX(XMI.RGFR(1)) = 2.0;
    Xonedm(XMI);
    EXPECT_NEAR(XMI.XSOL(1), 2.0, 1e-9);
    EXPECT_NEAR(XMI.XSOL(2), 2.0, 1e-9);
}

TEST(LineSearch, TracesDoNotChangeTheCourseOfASolve) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        Model model = curved_model(seed);
        model.options = {{"LMMXST", seed % 2}};
        const Report quiet = solve(model);
        for (const char* level : {"LOONED", "LONEWT", "LOSTPM", "LOTIGH", "LOXLNR"}) {
            model.options.push_back({level, 6});
        }
        EXPECT_TRUE(quiet == solve(model)) << seed;
    }
}

TEST(LineSearch, RetreatsFromTrialPointsOutsideTheDomain) {
    Model model;
    const Formula x = model.add_variable(-infinity, 40.0);
    const Formula y = model.add_variable(-infinity, 30.0);
    model.add_row(log(x) + log(y) >= 0.0);
    model.minimize(x + 4.0 * y);
    model.set(XOIDEF_ERRLIM, 1000);
    int points_outside = 0;
    model.after_fdeval = [&](Evaluation_Call& call) { points_outside += call.x[0] <= 0.0 || call.x[1] <= 0.0; };
    const Result result = solve(model);
    EXPECT_TRUE(is_optimal(model, result));
    EXPECT_NEAR(result.objective, 4.0, 1e-6);
    EXPECT_GT(points_outside, 0);
}

// Minimize the sum of p log p + c p over three shares p that add up to 1, with c = (0, 0, 25): at the optimum the third
// is about exp(-25), and each share is undefined at its bound 0. The shares are x >= 0, or -x for x <= 0.
// Each line search used to try the bound, fail, and take a quarter of the way there, and an error that it could have
// avoided ended the solve; a start on the bounds was refused. A bound on the edge of the domain is treated as one a
// rounding unit inside.
TEST(LineSearch, ApproachesABoundAtTheEdgeOfTheDomain) {
    const double optimum = -std::log(2.0 + std::exp(-25.0));
    for (const bool upper : {false, true}) {
        for (const double start : {0.0, 0.1, 0.5, 1.0}) {
            SCOPED_TRACE(testing::Message() << (upper ? "upper" : "lower") << " bounds, start " << start);
            Model model;
            Formula objective, sum;
            for (int j = 0; j < 3; ++j) {
                const Formula x = upper ? model.add_variable(-infinity, -start, 0.0) : model.add_variable(0.0, start);
                const Formula share = upper ? -x : x;
                objective += share * log(share) + (j == 2 ? 25.0 : 0.0) * share;
                sum += share;
            }
            model.add_row(sum == 1.0);
            model.minimize(objective);
            int errors = 0;
            model.after_fdeval = [&](Evaluation_Call& call) { errors += call.error_count; };
            const Result result = solve(model);
            EXPECT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << result.log.text();
            EXPECT_NEAR(result.objective, optimum, 1e-8);
            EXPECT_LE(errors, 3);  // one for each bound, when it moves
        }
    }
}

TEST(LineSearch, SurvivesABasisThatTurnsSingularAtATrialPoint) {
    // Past x = 1 the row vanishes, and with it the pivot of the basic variable y.
    const auto fading = [](double t) {
        return t < 1.0 ? Curve_Point{(1 - t) * (1 - t), 2.0 * (t - 1), 2.0} : Curve_Point{0.0, 0.0, 0.0};
    };
    Model model;
    const Formula x = model.add_variable(-5.0, 0.0, 5.0);
    const Formula y = model.add_variable(-5.0, 0.0, 5.0);
    model.add_row(compose(fading, x) * (10.0 * y - x) == 0.0);
    model.minimize(square(x - 2.0) + square(y - 1.0));
    model.options = {{"LSESLP", false}, {"LOONED", 1}};

    Loaded_Model solver(model);
    auto& XMI = solver.XMI;
    XMI.LKNOUI = 100;  // the special mode refactorizes at every trial point
    Xolner(XMI);
    SCOPED_TRACE(solver.log().text());
    EXPECT_TRUE(solver.log().contains("Xoneds failed."));
    EXPECT_EQ(XMI.LJSTAT, State::optimal_interior);
    EXPECT_NEAR(XMI.RVOBJO, 0.0, 1e-10);
}

TEST(LineSearch, RejectsAFarTrialPointWhereTheDerivativesFail) {
    // Beyond x = 2.5 FDEval gives values but no derivatives. The expected decrease is large, so such errors at the
    // trial points of the search are not counted: the search must keep away from them, not end the solve.
    Model model;
    const Formula x = model.add_variable(-5.0, 0.0, 5.0);
    const Formula y = model.add_variable(-5.0, 0.0, 5.0);
    model.add_row(y - 0.1 * square(x) == 0.0);
    model.minimize(square(x - 2.0) + square(y - 0.4));
    model.options = {{"LSESLP", false}, {"LOONED", 1}};
    int failures = 0;
    model.after_fdeval = [&](Evaluation_Call& call) {
        if (call.mode != 2 || call.x[0] <= 2.5) return;
        EXPECT_EQ(call.ignore_errors, 1);
        ++call.error_count;
        ++failures;
    };

    Loaded_Model solver(model);
    auto& XMI = solver.XMI;
    XMI.LKNOUI = 100;  // the special mode refactorizes at every trial point
    Xolner(XMI);
    SCOPED_TRACE(solver.log().text());
    EXPECT_GT(failures, 0);
    EXPECT_FALSE(solver.log().contains("Function error while computing derivatives."));
    EXPECT_EQ(XMI.LJSTAT, State::optimal_interior);
    EXPECT_NEAR(XMI.RVOBJO, 0.0, 1e-8);
}

/// Needs phase 1, and has a post-triangular objective.
Model infeasible_start() {
    Model model;
    const Formula x = model.add_variable(-3.0, 0.0, 3.0);
    const Formula y = model.add_variable(-3.0, 0.1, 3.0);
    const Formula z = model.add_variable(0.0, 0.0, 1.0);
    model.add_row(x * x + y * y + z * z == 4.0);
    model.add_row(x * y + z >= 1.5);
    model.minimize(square(x - 3.0) + exp(y) + z);
    return model;
}

testing::AssertionResult ends_honestly(const Model& model, const Result& result) {
    if (result.log.contains("System Error")) return testing::AssertionFailure() << result.log.text();
    if (result.model_status == XOI_MODEL_LOCALLY_OPTIMAL) return is_optimal(model, result);
    return testing::AssertionSuccess();
}

TEST(LineSearch, NoFailedEvaluationLeadsToAFalseOptimum) {
    Model model = infeasible_start();
    const Result undisturbed = solve(model);
    ASSERT_TRUE(is_optimal(model, undisturbed));
    for (const int error_limit : {0, 1000}) {
        model.set(XOIDEF_ERRLIM, error_limit);
        for (int failing = 1; failing <= undisturbed.calls.at(Callback::fdeval); ++failing) {
            model.after_fdeval = [failing, calls = std::make_shared<int>(0)](Evaluation_Call& call) {
                if (++*calls != failing) return;
                ++call.error_count;
                call.g = 1e5;
            };
            ASSERT_TRUE(ends_honestly(model, solve(model))) << "call " << failing << ", limit " << error_limit;
        }
    }
}

TEST(LineSearch, NoShortageOfMemoryLeadsToAFalseOptimum) {
    for (Model model : {infeasible_start(), curved_model(3)}) {
        model.options = {{"LMMXST", 1}};
        const int ample = solve(model).words_used;
        int shortages = 0;
        int optima = 0;
        for (int words = ample / 8; words <= 2 * ample && optima < 20; words += 3) {
            Model cramped = model;
            cramped.set(XOIDEF_WORKSPACE, words);
            const Result result = solve(cramped);
            ASSERT_TRUE(ends_honestly(cramped, result)) << words << " words";
            ++(result.model_status == XOI_MODEL_LOCALLY_OPTIMAL ? optima : shortages);
        }
        EXPECT_GT(shortages, 0);
        EXPECT_GT(optima, 0);
    }
}

/// An optimization that was stopped at a feasible point, which is then knocked off the constraints.
class Disturbed_Point : public Loaded_Model {
public:
    Disturbed_Point(const Model& test_model, double shift) : Loaded_Model(test_model) {
        XMI.LFITER = 4;
        Xolner(XMI);
        for (int j = 1; j <= XMI.LJNSTR; ++j) {
            XMI.XSOL(j) = std::clamp(XMI.XSOL(j) + (j % 2 ? shift : -shift), XMI.XMIN(j), XMI.XMAX(j));
        }
        XMI.RTNEW = 1e-8;
        XMI.LSMINT = XMI.LSREDG = false;
    }
    std::vector<double> point() const { return {XMI.XSOL.data(), XMI.XSOL.data() + XMI.LJNSTR}; }
};

TEST(Tightening, RestoresFeasibilityOrAsksForPhaseZero) {
    for (const int long_steps : {0, 1}) {
        int restored = 0;
        int attempts = 0;
        std::string log;
        for (unsigned seed = 1; seed <= 120; ++seed) {
            const double shift = seed % 4 == 0 ? 1e-4 : 0.3 * (seed % 4);
            Model model = curved_model(seed);
            model.options = {{"LSSCAL", false}, {"LMMXST", long_steps}, {"LOTIGH", 4}};
            Disturbed_Point solver(model, shift);
            auto& XMI = solver.XMI;
            if (XMI.LJSTAT != State::iteration_limit) continue;

            ++attempts;
            const int vectors = XMI.Stack_Top;
            const Phase_Change change = Xotidr(XMI);
            log += solver.log().text();
            ASSERT_FALSE(XMI.evaluation_failed()) << seed << '\n' << solver.log().text();
            EXPECT_EQ(XMI.Stack_Top, vectors);
            EXPECT_EQ(XMI.LJPHAS, Phase::feasible);
            EXPECT_EQ(change.Toph0, solver.log().contains("Loss of feasibility while tightening"));
            if (change.Toph0) {
                EXPECT_EQ(XMI.LJSTAT, State::model_read);
                EXPECT_GT(shift, 0.01) << seed;
                continue;
            }
            ++restored;
            EXPECT_LE(violation(model, solver.point()), 2e-8) << seed;
            EXPECT_NEAR(XMI.RVOBJO, model.rows[model.objective_row].function(solver.point()), 1e-4) << seed;
        }
        EXPECT_GT(restored, attempts / 2);
        for (const char* remedy : {"Swapping Xsol and X1", "LSBDPT set to .true.", "Cuting. Ncut=", "LJCOLI="}) {
            EXPECT_NE(log.find(remedy), std::string::npos) << remedy;
        }
    }
}

/// The steps that the tightening cuts after a trial point where the rows are undefined, each with the step that
/// follows the cut, as its trace prints them.
std::vector<std::pair<double, double>> cuts_of_undefined_trials(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    const std::string step_line = "Changing Xsol, RVTHMX=";
    std::vector<std::pair<double, double>> cuts;
    double step = 0.0;
    for (std::size_t k = 0; k + 2 < lines.size(); ++k) {
        if (lines[k].starts_with(step_line)) step = std::stod(lines[k].substr(step_line.size()));
        if (lines[k] != "The rows are undefined at the trial point." || !lines[k + 1].ends_with("LSREDG= T") ||
            !lines[k + 2].starts_with("Cuting. Ncut=")) {
            continue;
        }
        const auto next = std::find_if(lines.begin() + k + 3, lines.end(),
                                       [&](const std::string& line) { return line.starts_with(step_line); });
        if (next != lines.end()) cuts.emplace_back(step, std::stod(next->substr(step_line.size())));
    }
    return cuts;
}

TEST(Tightening, NeverKeepsATrialPointWhereTheObjectiveIsUndefined) {
    // The objective, z log z, is solved outside the basis, so only the test of the trial point sees that it is
    // undefined where the Newton step stops the basic variable z, on its bound 0. With a curved second row the
    // tightening comes to cut such steps: a trial point that was not evaluated gives the cut nothing to fit, so the
    // step is quartered.
    struct Case {
        double curvature;  // of the second row
        int iterations;    // before the point is moved
        double z;          // where z is put
        bool cuts;
    };
    for (const Case& c : {Case{0.0, 4, 0.3, false}, Case{0.1, 5, 0.2, true}}) {
        Model model;
        const Formula x = model.add_variable(-4.0, 0.5, 4.0);
        const Formula y = model.add_variable(-4.0, 0.3, 4.0);
        const Formula z = model.add_variable(0.0, 0.2, 4.0);
        Formula second = x - y + 2.0 * z;
        if (c.curvature != 0.0) second += c.curvature * square(y);
        model.add_row(x + y + z == 1.0);
        model.add_row(second == 0.5);
        model.minimize(z * log(z) + square(z - 1.0) + square(y) + square(x));
        model.options = {{"LSSCAL", false}, {"LOTIGH", 1}};
        Loaded_Model solver(model);
        auto& XMI = solver.XMI;
        XMI.LFITER = c.iterations;
        Xolner(XMI);
        ASSERT_TRUE(is_basic(XMI, 3)) << c.curvature;
        XMI.XSOL(1) = 1.0;  // the rows now want z < 0
        XMI.XSOL(3) = c.z;
        XMI.RTNEW = 1e-8;
        XMI.LSMINT = XMI.LSREDG = false;

        static_cast<void>(Xotidr(XMI));
        const std::string log = solver.log().text();
        ASSERT_TRUE(solver.log().contains("The rows are undefined at the trial point.")) << c.curvature;
        EXPECT_FALSE(XMI.evaluation_failed()) << log;
        EXPECT_GT(XMI.XSOL(3), 0.0) << c.curvature;
        const auto cuts = cuts_of_undefined_trials(log);
        EXPECT_EQ(!cuts.empty(), c.cuts) << log;
        for (const auto& [step, cut] : cuts) EXPECT_DOUBLE_EQ(cut, 0.25 * step) << log;
    }
}

TEST(LineSearch, ASearchToInfinityIsNoSystemError) {
    for (int slope = 1; slope <= 40; ++slope) {
        Model model;
        const auto x = model.add_variables(12, -infinity, 1.0);
        model.minimize(square(x[0] - 2.0) + 10.0 * square(x[1] - x[0]) + square(x[2] - x[3]) - 0.1 * slope * x[3]);
        model.second_derivatives = Second_Derivatives::lagrangian;
        EXPECT_FALSE(solve(model).log.contains("System Error")) << slope;
    }
}

TEST(NewtonRestoration, EndsWhenRoundingHidesTheBlockingVariable) {
    Model model;
    const auto x = model.add_variables(4);
    model.variables[0].start = model.variables[2].start = 1.0;
    model.add_row(x[0] - x[1] == 0.0);
    model.add_row(x[2] - x[3] == 0.0);
    model.options = {{"LSSCAL", false}, {"LSPRET", false}, {"LSPOST", false}};
    Loaded_Model solver(model);
    auto& XMI = solver.XMI;
    Xolner(XMI);

    // Both basic variables fall from one rounding unit above their bounds: the first past it, the second onto it.
    for (const int step : {1, 2}) {
        const double bound = step == 1 ? 0.1 : 2.5;
        const int basic = XMI.CBTO(step), partner = basic % 2 == 1 ? basic + 1 : basic - 1;
        ASSERT_LE(basic, XMI.LJNSTR);
        XMI.XMIN(basic) = bound;
        XMI.CLMX(basic) = 0.0;
        XMI.X1(basic) = std::nextafter(bound, 3.0);
        XMI.XSOL(basic) = step == 1 ? std::nextafter(bound, 0.0) : bound;
        XMI.XSOL(partner) = XMI.XSOL(basic);
    }
    XMI.LKNSUP = XMI.LJCLCR = XMI.LJCLSB = 0;
    XMI.RTPIVN = XMI.RVTHE1 = 0.0;
    XMI.RVTHE3 = 1.0;
    XMI.RVTHMA = XMI.RVTHMX = 2.0;
    EXPECT_FALSE(Xonwtn(XMI, /*Force=*/true).has_value());
}

// A floor above 1 for the factor of a blocked Newton step would lengthen every blocked trial. The evaluations are
// counted so that such a search ends in an evaluation error rather than going on for ever.
TEST(LineSearch, ABlockedNewtonStepIsNeverLengthened) {
    Model model;
    const Formula x1 = model.add_variable(-infinity, 10.0), x2 = model.add_variable(-infinity, 10.0),
                  x3 = model.add_variable(-infinity, 10.0);
    model.add_row(x1 * (1.0 + square(x2)) + square(square(x3)) == 8.2426407);
    model.minimize(square(x1 - 1.0) + square(x1 - x2) + square(square(x2 - x3)));
    model.options = {{"RVSTLN", 95.0}};
    int evaluations = 0;
    model.after_fdeval = [&](Evaluation_Call& call) {
        if (++evaluations > 100000) ++call.error_count;
    };
    const Result result = solve(model);
    EXPECT_LT(evaluations, 100000);
    EXPECT_TRUE(is_optimal(model, result)) << result.log.text();
}

}  // namespace
}  // namespace xolner::test

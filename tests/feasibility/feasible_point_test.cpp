// The search for a feasible point, on models that are built around one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "feasibility/phase_zero.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/jacobian_evaluation.hpp"
#include "model/variables.hpp"
#include "support/solution_checks.hpp"

namespace xolner::test {
namespace {

/// Sparse rows of all types and sizes through a random point. A convex model has no nonlinear equations.
Model planted_model(Random& random, bool convex) {
    const int n = 1 + random.below(25);
    const int m = 1 + random.below(n + 3);
    Model model;
    std::vector<double> point;
    std::vector<Formula> x;
    for (int j = 0; j < n; ++j) {
        point.push_back(random.between(-2.0, 2.0));
        const bool fixed = random.below(12) == 0;
        const double lower = fixed ? point[j] : random.below(4) == 0 ? -infinity : point[j] - random.between(0.0, 2.0);
        const double upper = fixed ? point[j] : random.below(3) == 0 ? infinity : point[j] + random.between(0.0, 2.0);
        const double start = random.below(2) == 0 ? 0.0 : random.between(-3.0, 3.0);
        x.push_back(model.add_variable(lower, std::clamp(start, lower, upper), upper));
        model.variables[j].status = random.below(4);
    }

    for (int i = 0; i < m; ++i) {
        const bool equation = random.below(2) == 0;
        Formula function;
        for (int terms = 1 + random.below(4); terms > 0; --terms) {
            const double coefficient = random.coefficient();
            const Formula& variable = x[random.below(n)];
            function += coefficient * variable;
            if (random.below(3) > 0) continue;
            if (!equation) function += 0.5 * square(variable);
            if (equation && !convex) function += 0.2 * coefficient * sin(variable);
        }
        function = std::pow(10.0, random.below(4) - 1) * function;
        const double value = function(point);
        const double room = random.between(0.01, 1.0);
        model.add_row(equation ? function == value : i % 2 ? function <= value + room : -function >= -value - room);
        model.rows[i].status = random.below(4);
    }
    model.set(XOIDEF_EMPTYCOL, 1);
    return model;
}

void choose_options(Model& model, Random& random) {
    for (const char* name : {"LSPRET", "LSPOST", "LSTCRS", "LSSCAL", "LMMXSF", "LSLACK", "LSCRSH", "LSANRM"}) {
        model.options.emplace_back(name, random.below(2));
    }
    model.set(XOIDEF_INISTAT, random.below(3));
    model.base = random.below(2);
}

/// The basis is complete, and IFSL tells the truth about every row.
void expect_sound_handover(Phase_Zero& phase) {
    auto& XMI = phase.XMI;
    ASSERT_FALSE(XMI.evaluation_failed()) << phase.log().text();
    ASSERT_EQ(XMI.LJPHAS, Phase::infeasible) << phase.log().text();

    std::set<int> basic;
    int relaxed = 0;
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const double slack = phase.true_slack(row);
        const double tolerance = 1.2 * XMI.RTNEW;
        EXPECT_NEAR(XMI.XSOL(XMI.LJNSTR + row), slack, tolerance) << "row " << row;
        EXPECT_TRUE(XMI.IFSL(row) > 0 ? slack > XMI.OMAX(row) - tolerance : slack <= XMI.OMAX(row) + tolerance) << row;
        EXPECT_TRUE(XMI.IFSL(row) < 0 ? slack < XMI.OMIN(row) + tolerance : slack >= XMI.OMIN(row) - tolerance) << row;
        relaxed += XMI.IFSL(row) != 0;
        basic.insert(XMI.RWCL(row));
    }
    EXPECT_EQ(XMI.LKNINF, relaxed);
    EXPECT_EQ(std::ssize(basic), XMI.LJNROW);

    // While LSINVN is set, the next phase takes these derivatives for those of the point, and no factorization
    // evaluates them again. Those of the rows that the presolve sets aside come later.
    const std::vector<double> x = phase.point();
    for (int position = XMI.LKPPTR + 1; XMI.LSINVN && position <= XMI.LJNROW; ++position) {
        const int row = XMI.RNTO(position);
        const std::map<int, double> gradient = phase.model.rows[row - 1].function.evaluate(x, 1).gradient;
        for (const int entry : row_elements(XMI, row)) {
            const int column = XMI.RCNU(entry);
            const auto found = gradient.find(column - 1);
            const double expected =
                (found == gradient.end() ? 0.0 : found->second) * phase.scale(column) / phase.scale(XMI.LJNSTR + row);
            EXPECT_NEAR(XMI.JACE(XMI.LJNR(entry)), expected, 1e-9 * std::max(1.0, std::abs(expected)))
                << "row " << row << ", column " << column;
        }
    }
    for (int column = 1; column <= XMI.LJNCOL; ++column) {
        EXPECT_EQ(XMI.BASC(column) > 0, basic.contains(column)) << "column " << column;
        EXPECT_GE(XMI.XSOL(column), XMI.XMIN(column) - 1e-6) << "column " << column;
        EXPECT_LE(XMI.XSOL(column), XMI.XMAX(column) + 1e-6) << "column " << column;
    }
}

/// A nonlinear pre-triangular equation is solved from one start only, and may be given up.
bool presolve_gave_up(const Phase_Zero& phase) {
    return phase.XMI.LJSTAT == State::presolve_infeasible && !phase.XMI.LSPRLN;
}

TEST(FeasiblePoint, HandsOverWhatTheRowsThemselvesSay) {
    for (unsigned seed = 1; seed <= 400 && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        Random random(seed);
        Model model = planted_model(random, /*convex=*/false);
        choose_options(model, random);
        Phase_Zero phase(model);
        phase.run();
        if (!presolve_gave_up(phase)) expect_sound_handover(phase);
    }
}

// Without an objective nothing calls for more accuracy than RTNWMA, once in the residual and once in the slack.
TEST(FeasiblePoint, IsFoundInEveryConvexModel) {
    for (unsigned seed = 1; seed <= 600 && !HasFailure(); ++seed) {
        Random random(seed);
        Model model = planted_model(random, /*convex=*/true);
        choose_options(model, random);
        model.options.emplace_back("RTNWMA", 1e-6);
        EXPECT_TRUE(is_feasible(model, solve(model), 2e-6)) << "seed " << seed;
    }
}

// At every stop the post-triangular rows must hold, also when the last step was undone.
TEST(FeasiblePoint, StoppingAfterEachIterationChangesNothing) {
    for (unsigned seed = 1; seed <= 60 && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        Random random(seed);
        Model model = planted_model(random, /*convex=*/false);
        const Formula first = Formula::variable(0);
        const int defining_row = 1 + model.add_row(model.add_variable() == 100.0 * square(first) + sin(first));

        Phase_Zero straight(model);
        straight.run();
        if (presolve_gave_up(straight)) continue;

        Phase_Zero stopped(model);
        for (int limit = 0; limit <= straight.XMI.LKITER; ++limit) {
            stopped.run_until(limit);
            if (stopped.XMI.LJPHAS == Phase::newton) {
                EXPECT_EQ(stopped.XMI.LBRANCH, branch::iteration_limit);
            }
            if (limit > 0) {
                EXPECT_NEAR(stopped.true_slack(defining_row), 0.0, 1e-7) << "iteration " << limit;
            }
        }
        expect_sound_handover(stopped);
        EXPECT_EQ(stopped.XMI.LKITER, straight.XMI.LKITER);
    }
}

TEST(FeasiblePoint, TracesChangeNothing) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Random random(seed);
        Model model = planted_model(random, /*convex=*/false);
        choose_options(model, random);
        Phase_Zero silent(model);
        silent.run();

        for (const char* level : {"LOFFS", "LOSTPM", "LOINIB", "LOTRIA", "LOBDTG"}) {
            model.options.emplace_back(level, 3);
        }
        Phase_Zero traced(model);
        traced.run();
        EXPECT_FALSE(traced.XMI.failed()) << "seed " << seed;
        EXPECT_EQ(traced.point(), silent.point()) << "seed " << seed;
        for (const char* fault : {"**** Dgrs", "**** indx", "Ther: Error", " error. I"}) {
            EXPECT_FALSE(traced.log().contains(fault)) << "seed " << seed << ": " << fault;
        }
    }
}

// Bounds and starts are arbitrary, so many of these fail. None may then be called solved.
TEST(FeasiblePoint, SquareSystemThatIsCalledSolvedIsSolved) {
    int solved = 0;
    for (unsigned seed = 1; seed <= 200 && !HasFailure(); ++seed) {
        Random random(seed);
        Model model;
        const int n = 1 + random.below(10);
        const auto x = model.add_variables(n, -6.0, random.between(-1.0, 1.0), 6.0);
        for (int i = 0; i < n; ++i) {
            Formula function = random.coefficient() * x[i];
            for (int terms = random.below(3); terms > 0; --terms) {
                const Formula& variable = x[random.below(n)];
                function += random.below(2) == 0 ? sin(variable) : 0.3 * square(variable);
            }
            model.add_row(random.below(8) == 0 ? function <= random.coefficient() : function == random.coefficient());
            if (model.rows[i].type != XOI_ROW_EQUAL) model.variables[i].lower = model.variables[i].upper = 0.0;
        }
        choose_options(model, random);
        model.set(XOIDEF_SQUARE, 1);
        model.options.emplace_back("RTNWMA", 1e-6);
        const Result result = solve(model);
        EXPECT_EQ(result.code, 0) << "seed " << seed << result.log.text();
        if (result.model_status < XOI_MODEL_SOLVED_UNIQUE) continue;
        ++solved;
        EXPECT_TRUE(is_feasible(model, result)) << "seed " << seed;
    }
    EXPECT_GT(solved, 50);
}

TEST(FeasiblePoint, NearlySingularBasisIsRepairedBeforeAnyStep) {
    for (const int step_rule : {0, 1}) {
        Model model;
        const Formula x = model.add_variable();
        const Formula y = model.add_variable();
        const Formula z = model.add_variable(0.0, 0.0, 5.0);
        model.add_row(x + y == 1.0);
        model.add_row(x + (1.0 + 1e-9) * y + z == 2.0);
        model.options = {{"LMMXSF", step_rule}, {"LOFFS", 1}};
        const Result result = solve(model);
        EXPECT_TRUE(result.log.contains("Max. change too large.")) << result.log.text();
        EXPECT_TRUE(is_feasible(model, result));
        EXPECT_LT(std::abs(result[y]), 10.0);
    }
}

// A chain of rows 4 x(i+1) - x(i) - x(i+2) + 0.1 x(i+1)^3 = 1 from 0, where every row has the same residual: the crash
// makes x(i+2) basic in row i, whose direction grows by 2 + sqrt(3) a row and overflows every 540 rows or so. Where the
// direction is too large, an exchange that puts the slack of a row in place of the critical variable cuts the chain
// there; with every residual equal to the average, no row had counted as large enough for that, and phase 0 went on
// relaxing one row an iteration at the start of the chain without a step, 1,087 times.
TEST(FeasiblePoint, AChainOfEqualResidualsIsCutWhereItsDirectionOverflows) {
    constexpr int n = 3000;
    Model model;
    const auto x = model.add_variables(n, -10.0, 0.0, 10.0);
    Formula objective;
    for (int j = 0; j < n; ++j) objective += square(x[j] - (0.3 + 0.2 * std::sin(0.01 * j)));
    for (int i = 0; i + 2 < n; ++i)
        model.add_row(4.0 * x[i + 1] - x[i] - x[i + 2] + 0.1 * x[i + 1] * x[i + 1] * x[i + 1] == 1.0);
    model.minimize(objective);
    Phase_Zero phase(model);
    phase.run();
    expect_sound_handover(phase);
    EXPECT_LT(phase.XMI.LKITFS, 30);
}

// The same chain of 550 rows, one cut short enough that the direction overflows once: the exchange puts a slack in
// place of x(543), which leaves a peak in the direction at the end of the chain, and the next step stops where x(550)
// reaches its bound. The step raises the residuals and is undone, and the test of the step names x(550) as the
// variable to blame. Unless it stays the variable to exchange, the basis-change search has none and relaxes one more
// row instead, away from the end of the chain, and every later direction meets the same block: 543 iterations and
// 541 relaxed rows with equal right-hand sides, 297 and 294 with right-hand sides 1e-9 apart.
TEST(FeasiblePoint, AVariableThatBlocksAnUndoneStepAndIsToBlameIsExchanged) {
    constexpr int n = 550;
    for (const double spread : {0.0, 1e-9}) {
        SCOPED_TRACE(spread);
        Model model;
        const auto x = model.add_variables(n, -10.0, 0.0, 10.0);
        Formula objective;
        for (int j = 0; j < n; ++j) objective += square(x[j] - (0.3 + 0.2 * std::sin(0.01 * j)));
        for (int i = 0; i + 2 < n; ++i) {
            model.add_row(4.0 * x[i + 1] - x[i] - x[i + 2] + 0.1 * x[i + 1] * x[i + 1] * x[i + 1] ==
                          1.0 + spread * std::sin(0.37 * i));
        }
        model.minimize(objective);
        Phase_Zero phase(model);
        phase.run();
        expect_sound_handover(phase);
        EXPECT_LT(phase.XMI.LKITFS, 30);
        EXPECT_LE(phase.XMI.LKNINF, 2);
    }
}

// A step changes neither the Jacobian of a linear model nor its factors: the next phase may start from them.
TEST(FeasiblePoint, ALinearModelKeepsItsFactorsAfterAStep) {
    Model model;
    const auto x = model.add_variables(3, -infinity, 0.0);
    model.add_row(x[0] + 2.0 * x[1] - x[2] == 3.0);
    model.add_row(x[0] - x[1] + 3.0 * x[2] == 2.0);
    model.add_row(x[0] + x[1] + x[2] <= 8.0);
    model.options = {{"LSPRET", 0}, {"LSPOST", 0}};
    Phase_Zero phase(model);
    phase.run();
    expect_sound_handover(phase);
    const auto& XMI = phase.XMI;
    ASSERT_TRUE(XMI.LSLINR && XMI.LSPRDN && XMI.LSPRLN);
    EXPECT_GT(XMI.LKITFS, 0) << phase.log().text();
    EXPECT_TRUE(XMI.LSINVN) << phase.log().text();
}

// The row's value is near -1e13, where its rounding unit is 2^-9 and the term 2^-10 that v adds makes every sum a tie:
// no z satisfies the row to less than one rounding unit, which lies above the Newton tolerance (here at its floor, as
// after a tightening that sends the search back) and within four times that floor. The first step from z = 0 leaves
// that residual and keeps the factors of the start; the next one, with those factors, moves z by less than a rounding
// unit and takes nothing off, and so does the step after fresh factors. The phase has to end at that point and hand it
// on, not repeat the step to the iteration limit.
TEST(FeasiblePoint, EndsWhereEveryStepIsLostToTheRoundingOfTheRow) {
    constexpr double unit = 0x1p-9;
    constexpr double target = -(1e13 + unit);
    for (const int step_rule : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "LMMXSF " << step_rule);
        Model model;
        model.options = {{"LSPRET", false}, {"LSPOST", false}, {"RTNWMI", 1e-9}, {"LMMXSF", step_rule}};
        const Formula z = model.add_variable();
        const Formula v = model.add_variable(1.0, 1.0, 1.0);
        const Formula row = z + square(1e-30 * z) + 0.5 * unit * square(v);
        model.add_row(row == target);
        model.minimize(z);
        Phase_Zero phase(model);
        phase.XMI.RTNEW = phase.XMI.RTNWMJ;
        phase.run_until(200);
        const auto& XMI = phase.XMI;
        EXPECT_EQ(XMI.LJPHAS, Phase::infeasible) << phase.log().text();
        EXPECT_LT(XMI.LKITFS, 10);
        EXPECT_GT(XMI.RVGMAX, XMI.RTNEW);
        EXPECT_LE(XMI.RVGLCM, 4.0 * XMI.RTNWMJ);
        EXPECT_LE(std::abs(row.evaluate(phase.point(), 0).value - target), unit);
    }
}

/// What the presolve changes and puts back when the time limit stops it: the point, its bounds and residuals, the
/// statuses, the relaxed rows, the row order and the sum of the artificials.
std::tuple<std::vector<double>, std::vector<int>, double> presolve_state(const Phase_Zero& phase) {
    const auto& XMI = phase.XMI;
    std::vector<double> reals;
    for (const View<const double> vector : {XMI.XSOL.view(), XMI.XMIN.view(), XMI.XMAX.view(), XMI.GRES.view()}) {
        reals.insert(reals.end(), vector.begin(), vector.end());
    }
    std::vector<int> integers;
    for (const View<const int> vector : {XMI.BASC.view(), XMI.IFSL.view(), XMI.RNTO.view(), XMI.ROTN.view()}) {
        integers.insert(integers.end(), vector.begin(), vector.end());
    }
    return {reals, integers, XMI.RVARTS};
}

// The limit is tested before the presolve, before each of its evaluations and before the scaling. A phase that it
// stops goes on as if it had not stopped, and a presolve that it stops starts again from the point where it began. The
// limit passes after each evaluation in turn.
TEST(FeasiblePoint, TimeLimitLeavesAPhaseThatCanBeResumed) {
    Model model;
    const auto x = model.add_variables(2, -infinity, 3.0);
    // The presolve fixes z, whose range is too narrow to matter, at its lower bound, and reorders the rows: the one
    // that it solves first comes last.
    const Formula z = model.add_variable(1.0, 1.0 + 1e-12, 1.0 + 1e-12);
    model.add_row(square(x[0]) + square(x[1]) + z == 4.0);
    model.add_row(square(x[0]) == 2.0);
    int evaluations = 0;
    int limit_after = 0;
    Xolner_Model_Information* record = nullptr;
    model.after_fdeval = [&](Evaluation_Call&) {
        if (record && ++evaluations == limit_after) record->RVTIME = -1.0;
    };
    const auto run = [&](Phase_Zero& phase) {
        evaluations = 0;
        record = &phase.XMI;
        phase.run();
        record = nullptr;
        return evaluations;
    };
    const auto values = [](const Phase_Zero& phase) {
        const View<double> point = phase.XMI.XSOL;
        return std::vector<double>(point.begin(), point.end());
    };

    Phase_Zero straight(model);
    const int all = run(straight);
    expect_sound_handover(straight);
    int stops_in_presolve = 0;
    for (int stop = 0; stop <= all && !HasFailure(); ++stop) {
        SCOPED_TRACE(stop);
        Phase_Zero phase(model);
        const std::vector<double> start = values(phase);
        const auto state_at_start = presolve_state(phase);
        phase.XMI.RVTIME = stop == 0 ? -1.0 : 1e6;
        limit_after = stop;
        run(phase);
        limit_after = 0;
        const bool stopped = phase.XMI.LJSTAT == State::feasibility_time_limit;
        const bool before_factorization = phase.XMI.LKITER == 0;
        if (stopped) {
            EXPECT_EQ(phase.XMI.LBRANCH, branch::time_limit);
            if (before_factorization) {
                EXPECT_EQ(values(phase), start);
                EXPECT_EQ(presolve_state(phase), state_at_start);
            }
            stops_in_presolve += phase.XMI.Feasibility_Stage_Reached == Feasibility_Stage::presolve_interrupted;
            phase.XMI.RVTIME = 1e6;
            run(phase);
        }
        expect_sound_handover(phase);
        if (!stopped || before_factorization) {
            EXPECT_EQ(phase.point(), straight.point());
            EXPECT_EQ(phase.XMI.LKITER, straight.XMI.LKITER);
        }
    }
    EXPECT_GT(stops_in_presolve, 0);
}

// A recursive model goes on past a row that its variable cannot satisfy, and relaxes the row with an artificial: its
// slack's bounds and mark, which a presolve that the time limit stops must put back as well.
TEST(FeasiblePoint, APresolveStoppedAfterAnArtificialPutsBackItsRow) {
    Model model;
    const Formula x = model.add_variable(-infinity, 1.0, 2.0), y = model.add_variable(-infinity, 1.0);
    model.add_row(square(x) == 16.0);  // x stops at its bound
    model.add_row(y - square(x) == 0.0);
    model.set(XOIDEF_SQUARE, 2);
    int evaluations = 0, limit_after = 0, stops_in_presolve = 0;
    Xolner_Model_Information* record = nullptr;
    model.after_fdeval = [&](Evaluation_Call&) {
        if (record && ++evaluations == limit_after) record->RVTIME = -1.0;
    };
    for (limit_after = 1; limit_after <= 20; ++limit_after) {
        SCOPED_TRACE(limit_after);
        Phase_Zero phase(model);
        const auto at_start = presolve_state(phase);
        evaluations = 0;
        record = &phase.XMI;
        phase.XMI.RVTIME = 1e6;
        phase.run();
        record = nullptr;
        if (phase.XMI.Feasibility_Stage_Reached != Feasibility_Stage::presolve_interrupted) continue;
        ++stops_in_presolve;
        EXPECT_EQ(presolve_state(phase), at_start);
    }
    EXPECT_GT(stops_in_presolve, 0);
}

// Phase 0 starts again within a solve when a later phase loses feasibility: its basis stays, its iteration count goes
// on, and it must factorize and relax the rows afresh at the new point, also when a limit stopped it before it could.
TEST(FeasiblePoint, FreshStartWithinASolveResumesWhereTheTimeLimitStoppedIt) {
    Model model;
    const auto x = model.add_variables(3, -10.0, 0.5, 10.0);
    model.add_row(square(x[0]) + x[1] + x[2] == 3.0);
    model.add_row(x[0] + square(x[1]) - x[2] == 1.0);
    model.add_row(x[0] + x[1] <= 5.0);
    const auto restart_from_moved_point = [](Phase_Zero& phase) {
        auto& XMI = phase.XMI;
        phase.run();
        ASSERT_EQ(XMI.LJPHAS, Phase::infeasible);
        XMI.XSOL(2) += 0.7;
        Xonst3(XMI, /*full=*/true, 1, XMI.LJNROW);
        Xonst4(XMI, 1, XMI.LJNROW);
        XMI.LJSTAT = State::model_read;
    };

    Phase_Zero straight(model);
    restart_from_moved_point(straight);
    straight.run();
    expect_sound_handover(straight);

    Phase_Zero stopped(model);
    restart_from_moved_point(stopped);
    stopped.XMI.RVTIME = -1.0;
    stopped.run();
    EXPECT_EQ(stopped.XMI.LJSTAT, State::feasibility_time_limit);
    EXPECT_GT(stopped.XMI.LKITER, 1);
    stopped.XMI.RVTIME = 1e6;
    stopped.run();
    expect_sound_handover(stopped);
    EXPECT_EQ(stopped.point(), straight.point());
    EXPECT_EQ(stopped.XMI.LKITER, straight.XMI.LKITER);
}

}  // namespace
}  // namespace xolner::test

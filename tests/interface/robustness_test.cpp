// Whole solves under strain: failing callbacks, too little memory, a dirty work array and every trace turned on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "record/cell_directory.hpp"
#include "support/solution_checks.hpp"
#include "support/varied_problems.hpp"

namespace xolner::test {

void PrintTo(const Classic_Problem& problem, std::ostream* stream) {
    *stream << problem.name;
}

namespace {

bool claims_success(const Result& result) {
    const std::set<int> solved{XOI_MODEL_OPTIMAL, XOI_MODEL_LOCALLY_OPTIMAL, XOI_MODEL_SOLVED_UNIQUE, XOI_MODEL_SOLVED,
                               XOI_MODEL_SOLVED_SINGULAR};
    return solved.contains(result.model_status);
}

testing::AssertionResult failure(const Result& result) {
    return testing::AssertionFailure() << "code " << result.code << ", model status " << result.model_status
                                       << ", solver status " << result.solver_status << ", objective "
                                       << result.objective << '\n'
                                       << result.log.text();
}

Result solve_in(Model model, std::vector<double>& work_array) {
    const int words = static_cast<int>(work_array.size());
    model.settings.push_back([&](int* control) { return XOIDEF_WORKMEM(control, work_array.data(), &words); });
    return solve(model);
}

/// The numbers from `first` to `last`, thinned out evenly to about `most` of them.
std::vector<int> sample(int first, int last, int most) {
    std::vector<int> numbers;
    for (int k = first; k <= last; k += 1 + (last - first) / most) numbers.push_back(k);
    return numbers;
}

class Robustness : public testing::TestWithParam<Classic_Problem> {
protected:
    testing::AssertionResult is_solved(const Result& result) const {
        const double optimum = GetParam().optimum;
        if (!claims_success(result) || result.log.contains("System Error")) return failure(result);
        if (model.direction == 0) return is_feasible(model, result);
        if (!(std::abs(result.objective - optimum) <= 1e-6 * std::abs(optimum))) return failure(result);
        return is_optimal(model, result, 1e-4);
    }

    /// A solve that is cut short may say that its point is feasible only if it is, and nothing about the model.
    testing::AssertionResult is_solved_or_stopped_by(const Result& result, std::set<int> solver_statuses) const {
        if (claims_success(result)) return is_solved(result);
        if (result.code != 0 || result.log.contains("System Error")) return failure(result);
        if (!solver_statuses.contains(result.solver_status)) return failure(result);
        if (result.model_status == XOI_MODEL_INTERMEDIATE_FEASIBLE) return is_feasible(model, result, 1e-3);
        if (result.model_status == XOI_MODEL_INTERMEDIATE_INFEASIBLE) return testing::AssertionSuccess();
        return result.model_status == XOI_MODEL_ERROR_NO_SOLUTION ? testing::AssertionSuccess() : failure(result);
    }

    Model model = GetParam().model;
};

INSTANTIATE_TEST_SUITE_P(, Robustness, testing::ValuesIn(varied_problems()),
                         [](const auto& test_info) { return test_info.param.name; });

TEST_P(Robustness, AFailingCallbackEndsTheSolveAtOnce) {
    constexpr int error = 77;
    for (const auto& [callback, count] : solve(model).calls) {
        if (callback == Callback::option || callback == Callback::options_file) continue;  // asked by the estimate too
        for (const int call : sample(1, count, 50)) {
            SCOPED_TRACE(testing::Message() << "callback " << static_cast<int>(callback) << ", call " << call);
            Model failing = model;
            failing.fail(callback, error, call);
            const Result result = solve(failing);
            ASSERT_EQ(result.code, -error) << result.log.text();
            ASSERT_FALSE(result.log.contains("System Error")) << result.log.text();
            if (callback == Callback::message) continue;
            ASSERT_EQ(result.calls.at(callback), call) << result.log.text();
            ASSERT_EQ(result.reports.size(), callback == Callback::solution ? 1u : 0u) << result.log.text();
        }
    }
}

TEST_P(Robustness, AnEvaluationErrorNeverLeadsToAFalseClaim) {
    const int calls = solve(model).calls[Callback::fdeval];
    std::vector<int> failing_calls = sample(1, calls - 20, 40);
    for (int call = std::max(calls - 19, 1); call <= calls; ++call)
        failing_calls.push_back(call);  // these have no sequel
    for (const int call : failing_calls) {
        for (const int limit : {0, 1000}) {
            SCOPED_TRACE(testing::Message() << "call " << call << ", ERRLIM " << limit);
            Model failing = model;
            failing.set(XOIDEF_ERRLIM, limit);
            failing.after_fdeval = [calls_left = call](Evaluation_Call& evaluation) mutable {
                if (--calls_left != 0) return;
                ++evaluation.error_count;
                evaluation.g = -1234.5;
            };
            ASSERT_TRUE(is_solved_or_stopped_by(solve(failing), {XOI_SOLVER_EVALUATION_LIMIT}));
        }
    }
}

TEST_P(Robustness, AnyWorkArrayGivesTheAnswerOrAsksForMore) {
    // Without this ballast the whole solve would fit into the room that compiling the control program needs.
    Formula ballast;
    for (const Formula& fixed : model.add_variables(50, 0.0, 0.0, 0.0)) ballast += fixed;
    model.rows.front().function += ballast;

    const int ample = solve(model).words_used + 100;
    for (const int words : sample(2, ample, 150)) {
        SCOPED_TRACE(testing::Message() << words << " words");
        std::vector<double> work_array(words);
        const Result result = solve_in(model, work_array);
        ASSERT_LE(result.words_used, words);
        if (result.code == XOI_ERROR_NO_OUTPUT) {
            ASSERT_TRUE(result.log.contains("emory") && !result.log.contains("System Error")) << result.log.text();
        } else {
            ASSERT_TRUE(is_solved_or_stopped_by(result, {XOI_SOLVER_OUT_OF_MEMORY}));
        }
    }
}

// Many variables in one row, and few superbasics kept: a work array of the estimated size, which a caller who gives
// none is given, has little room to spare while the presolve runs, and none for copies of the point and the bounds.
TEST(WorkArray, OfTheEstimatedSizeHoldsThePresolveOfAWideModel) {
    Model model;
    const std::vector<Formula> x = model.add_variables(4000, 0.0, 0.5, 1.0);
    Formula sum, objective;
    for (int j = 0; j < 4000; ++j) {
        sum += x[j];
        objective += 1e-3 * j * x[j] + 1e-6 * square(x[j]);
    }
    model.add_row(sum == 1000.0);
    model.minimize(objective);
    model.set(XOIDEF_MAXSUP, 5);
    const Result result = solve(model);
    EXPECT_EQ(result.model_status, XOI_MODEL_LOCALLY_OPTIMAL) << result.log.text();
    EXPECT_EQ(result.solver_status, XOI_SOLVER_NORMAL);
    EXPECT_NEAR(result.objective, 499.501, 1e-6);  // the first 1000 variables at 1, the others at 0
}

/// It is the release build that this tests: the checked one fills every new vector itself.
TEST_P(Robustness, NeitherTheWorkArrayNorAnEarlierSolveAffectsTheResult) {
    std::vector<double> work_array(50'000, 0.0);
    const Result first = solve_in(model, work_array);
    const auto repeats = [&] {
        const Result again = solve_in(model, work_array);
        return again.reports == first.reports && again.calls == first.calls;
    };
    ASSERT_TRUE(is_solved(first));

    std::memset(work_array.data(), 0xFF, work_array.size() * sizeof(double));
    EXPECT_TRUE(repeats());
    for (const Classic_Problem& other : varied_problems()) {
        solve_in(other.model, work_array);
        EXPECT_TRUE(repeats()) << "after " << other.name;
    }
}

TEST_P(Robustness, TracesAndSelfTestsLeaveTheOptimum) {
    for (const Control_Cell& cell : Cell_Directory()) {
        const std::string name(cell.Cell_Name);
        if (name.starts_with("LO")) model.options.push_back({name, 99});
        if (name.starts_with("LSTS") || name == "LSPFBS" || name == "LSPSBS") model.options.push_back({name, true});
    }
    EXPECT_TRUE(is_solved(solve(model)));
}

/// The lines of a document that tell no time.
std::vector<std::string> without_times(const std::vector<std::string>& document) {
    std::vector<std::string> lines;
    for (const std::string& line : document) {
        // The times themselves, and the shares of the total time.
        const bool tells_time = line.find("Time") != std::string::npos || line.find("time") != std::string::npos ||
                                line.find('%') != std::string::npos;
        if (!tells_time) lines.push_back(line);
    }
    return lines;
}

/// Each solve keeps all it needs in its own control vector and work array, so solves in threads side by side give
/// the answers, and take the steps, that each gives alone.
TEST(RobustnessInThreads, SolvesSideBySideAsAlone) {
    const std::vector<Classic_Problem> problems = varied_problems();
    std::vector<Result> alone;
    for (const Classic_Problem& problem : problems) alone.push_back(solve(problem.model));

    constexpr int thread_count = 4;
    const int count = static_cast<int>(problems.size());
    std::vector<std::vector<Result>> side_by_side(thread_count, std::vector<Result>(count));
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < thread_count; ++t) {
            threads.emplace_back([&, t] {
                // Each thread starts at another problem, so that different models meet.
                for (int round = 0; round < 5; ++round) {
                    for (int k = 0; k < count; ++k) {
                        const int problem = (k + t * count / thread_count) % count;
                        side_by_side[t][problem] = solve(problems[problem].model);
                    }
                }
            });
        }
    }
    for (int t = 0; t < thread_count; ++t) {
        for (int problem = 0; problem < count; ++problem) {
            SCOPED_TRACE(problems[problem].name);
            const Result& result = side_by_side[t][problem];
            EXPECT_TRUE(result.reports == alone[problem].reports && result.calls == alone[problem].calls);
            EXPECT_EQ(without_times(result.log.document), without_times(alone[problem].log.document));
        }
    }
}

}  // namespace
}  // namespace xolner::test

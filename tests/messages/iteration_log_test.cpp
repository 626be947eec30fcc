/*
 * Calls Xoitlg from a fixture that is its own Test_Record, set up in a feasible, optimizing state
 * with a clock that the tests control. Each call logs one iteration and raises the iteration
 * number. The tests compare the columns, the repetition of the headers and the figures given to
 * Progress.
 */
#include "messages/iteration_log.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "messages/wall_clock.hpp"
#include "support/test_record.hpp"

namespace xolner::test {
namespace {

int clock_seconds = 0;

class IterationLog : public testing::Test, public Test_Record {
protected:
    IterationLog() {
        // The clock variable outlives each fixture, so it goes back to 0 before Xoclst takes the
        // starting time.
        clock_seconds = 0;
        XMI.read_clock = [] { return Clock_Reading{clock_seconds, 1, 1'000'000}; };
        Xoclst(XMI);
        request_log_headers(XMI);
        XMI.LJSTAT = State::optimizing;
        XMI.LJPHAS = Phase::feasible;
        XMI.LMSMOD = Mode::quasi_newton;
        XMI.Minimize_Sign = -1.0;
        XMI.RVOBJO = 12.5;
        XMI.RVRGRM = 0.03;
        XMI.RVTHOP = 1.0;
        XMI.LKASUP = 4;
        XMI.LKNINF = 2;
        XMI.LSONWL = true;
    }

    std::string next_line(bool on_screen = false) {
        double last_time = 0.0;
        Xoitlg(XMI, on_screen, {}, last_time);
        return log().document.back();
    }

    static long count(const std::vector<std::string>& lines, std::string_view text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const auto& line) { return line.find(text) != line.npos; });
    }
};

TEST_F(IterationLog, TheColumnsFollowThePhaseAndTheMode) {
    // In the feasible phase the objective is printed as 12.5 * -1.0 and the count of 2 is left
    // blank. The infeasible phase below shows the count and prints 12.5 with its sign unchanged.
    EXPECT_EQ(next_line(), "      1   4       -1.2500000000E+01 3.0E-02     4 1.0E+00      F  T");
    XMI.Sqp_Iteration = true;
    XMI.LKSQPI = 9;
    EXPECT_EQ(next_line(), "      2   4       -1.2500000000E+01 3.0E-02     4 1.0E+00    9 F  T");
    XMI.LJPHAS = Phase::infeasible;
    XMI.LMSMOD = Mode::slp;
    XMI.LKSLPI = 6;
    EXPECT_EQ(next_line(), "      3   1     2  1.2500000000E+01 3.0E-02     4 1.0E+00    6 T  T");
    EXPECT_EQ(XMI.LKSLPI, 0);
    XMI.LJSTAT = State::optimal_interior;
    EXPECT_EQ(next_line(), "      4   1     2  1.2500000000E+01 3.0E-02     4");
    XMI.LSDWGT = true;
    XMI.RVWEIG = 0.5;
    EXPECT_EQ(next_line(), "      5   1     2  1.2500000000E+01 3.0E-02     4                   5.000E-01");
}

TEST_F(IterationLog, HeadersRepeatAndShowTheTimeAfterThirtySeconds) {
    for (int iteration = 1; iteration <= 21; ++iteration) {
        // Screen headers come at iterations 1, 11 and 21. The clock reaches 31 at iteration 12,
        // but the time is printed along with a header, so 31.0 first appears at iteration 21.
        clock_seconds = iteration <= 11 ? 30 : 31;
        next_line(/*on_screen=*/true);
        EXPECT_EQ(count(log().screen, "Objective"), (iteration + 9) / 10);
        EXPECT_EQ(count(log().screen, "   Elapsed time       31.0 seconds."), iteration == 21);
    }
    EXPECT_EQ(count(log().document, "Objective"), 2);
}

TEST_F(IterationLog, ProgressGetsTheFiguresAndCanAskForAStop) {
    XMI.slots.Progress = [](const int*, const int* integers, const int*, const double* reals, const double*, void*)
                             XOI_CALL {
                                 // Progress receives the count of 2 even in the feasible phase,
                                 // where the log line leaves it blank, and the objective with its
                                 // sign applied.
                                 EXPECT_EQ(std::vector(integers, integers + 5), (std::vector{1, 4, 2, 4, 4}));
                                 EXPECT_EQ(std::vector(reals, reals + 3), (std::vector{0.0, -12.5, 0.03}));
                                 return 1;
                             };
    next_line();
    EXPECT_TRUE(XMI.LSUSTP);
    EXPECT_FALSE(XMI.failed());
}

}  // namespace
}  // namespace xolner::test

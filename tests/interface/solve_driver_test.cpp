/*
 * Drives whole solves through a Bare_Caller and checks what comes back: the return code, the
 * statuses, the log and the cells of the control vector. A test builds a caller, changes its
 * registrations, options text or callbacks, and then calls solve, so whatever it wants to vary has
 * to be in place before that call. The one exception builds a Solve_Driver on the caller's control
 * vector and stops after set_up, to read the record before a run. Callers are not shared between
 * cases, so a spoiled registration cannot leak into the next one.
 */
#include "interface/solve_driver.hpp"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "bare_caller.hpp"
#include "interface/control_vector.hpp"
#include "support/idle_fifo.hpp"

namespace xolner::test {
namespace {

using testing::Contains;
using testing::HasSubstr;

// How the work array is sized: by the library's own estimate, by a number of words that the caller
// names, or by memory that the caller hands over.
enum class Sizing { estimate, workspace, caller_area };

// With Sizing::estimate nothing is registered. The area's size serves as the word count in both
// other cases, but its memory is handed over only for caller_area. The vector must then outlive
// the solve and must not be resized, because its data pointer is registered.
void choose_sizing(Bare_Caller& caller, Sizing sizing, std::vector<double>& area) {
    const int words = static_cast<int>(area.size());
    if (sizing == Sizing::workspace) caller.set(XOIDEF_WORKSPACE, 1.0 * words);
    if (sizing == Sizing::caller_area) XOIDEF_WORKMEM(caller.control, area.data(), &words);
}

// The order of the sizings matters: the area is filled with zeros once and shared, so caller_area
// must come last for the check of untouched zeros to mean anything for the other two.
TEST(SolveDriver, SolvesInEachKindOfWorkArrayAndAgain) {
    std::vector<double> area(5000);
    for (const Sizing sizing : {Sizing::estimate, Sizing::workspace, Sizing::caller_area}) {
        Bare_Caller caller;
        choose_sizing(caller, sizing, area);
        // The second round solves again with the same control vector, so the first must leave it
        // fit for use.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(caller.solve(), 0) << caller.log.text();
            EXPECT_EQ(caller.model_status, XOI_MODEL_LOCALLY_OPTIMAL);
            EXPECT_NEAR(caller.objective, 0.5, 1e-8);
        }
        EXPECT_EQ(caller.log.screen[2], "    X O L N E R 3   version 3.11C");
        EXPECT_THAT(XOIGET_MAXUSED(caller.control), testing::AllOf(testing::Gt(1000), testing::Le(5000)));
        EXPECT_EQ(XOIGET_CURUSED(caller.control), 0);
        // Some element must have become nonzero exactly when the area was handed over. In the
        // other two cases all 5000 zeros must still be there.
        EXPECT_EQ(std::count(area.begin(), area.end(), 0.0) < 5000, sizing == Sizing::caller_area);
    }
}

TEST(SolveDriver, RefusesAnIncompleteDescription) {
    using Caller = Bare_Caller;
    // Each row spoils one sound caller and names the code expected from it. The sizes are chosen
    // so that the intended check answers: 999'999'999 columns pass the limit on columns alone
    // (107) and fail only on the sum with the rows (108).
    const struct {
        std::function<void(Caller&)> spoil;
        int code;
        // Null where no text can be looked for, as in the row that takes away the Message callback
        // itself.
        const char* message;
    } cases[] = {
        {[](Caller& c) { XOIDEF_MESSAGE(c.control, nullptr); }, 1005, nullptr},
        {[](Caller& c) { XOIDEF_READMATRIX(c.control, nullptr); }, 1002, "ReadMatrix routine was not"},
        {[](Caller& c) { XOIDEF_ERRMSG(c.control, nullptr); }, 1004, "ErrMsg routine was not"},
        {[](Caller& c) { XOIDEF_STATUS(c.control, nullptr); }, 1009, "Status routine was not"},
        {[](Caller& c) { XOIDEF_STATUS(c.control, nullptr), XOIDEF_SOLUTION(c.control, nullptr); }, 1010,
         "Status routine was not"},
        {[](Caller& c) { field::BASE.write(c.control, not_set); }, 1012, "XOIDEF_Base has not"},
        {[](Caller& c) { XOIDEF_FDEVAL(c.control, nullptr); }, 1003, "FDEval was not"},
        {[](Caller& c) { XOIDEF_FDEVAL(c.control, nullptr), c.set(XOIDEF_NUMNLNZ, 0), c.set(XOIDEF_FVFORALL, 1); },
         1003, "FDEval was not"},
        {[](Caller& c) { c.set(XOIDEF_NUMCON, INT_MAX); }, 106, "Too many rows."},
        {[](Caller& c) { c.set(XOIDEF_NUMVAR, INT_MAX); }, 107, "Too many columns."},
        {[](Caller& c) { c.set(XOIDEF_NUMVAR, 999'999'999); }, 108, "Too many rows + columns."},
        {[](Caller& c) { c.set(XOIDEF_NUMNZ, INT_MAX); }, 109, "Too many non zeros."},
        {[](Caller& c) { c.set(XOIDEF_OBJCON, 2); }, 111, "objective index"},
        {[](Caller& c) { c.set(XOIDEF_OBJVAR, INT_MAX); }, 111, "objective index"},
        {[](Caller& c) { c.set(XOIDEF_BASE, 1), c.set(XOIDEF_OBJVAR, 0); }, 111, "objective index"},
        {[](Caller& c) { c.set(XOIDEF_NUMNLNZ, 5); }, 112, "More Nonlinear Nonzeros (5) than Nonzeros (4)."},
        {[](Caller& c) { field::NUMVAR.write(c.control, not_set); }, -2, "XOIDEF_NUMVAR has not"},
        {[](Caller& c) { field::NUMVAR.write(c.control, not_set), c.set(XOIDEF_OBJVAR, 1); }, -2,
         "XOIDEF_NUMVAR has not"},
        {[](Caller& c) { field::NUMCON.write(c.control, 0); }, -2, "XOIDEF_NUMCON has not"},
        {[](Caller& c) { field::NUMNZ.write(c.control, not_set); }, -2, "XOIDEF_NUMNZ has not"},
        {[](Caller& c) { field::NUMNLNZ.write(c.control, not_set); }, -2, "XOIDEF_NUMNLNZ has not"},
    };
    std::vector<double> area(5000);
    for (const Sizing sizing : {Sizing::estimate, Sizing::workspace, Sizing::caller_area}) {
        for (const auto& [spoil, code, message] : cases) {
            Caller caller;
            choose_sizing(caller, sizing, area);
            // Spoiling comes after the sizing, so the fault is the last thing registered before
            // the solve.
            spoil(caller);
            EXPECT_EQ(caller.solve(), code);
            // The code must also be left in the control vector, not only returned.
            EXPECT_EQ(field::return_code.read(caller.control), code);
            if (message) {
                EXPECT_THAT(caller.log.screen, Contains(HasSubstr(message)));
            }
        }
    }
}

// The sizes straddle the steps at which the log frequencies and the growth bound change. A larger
// model logs more often and gets a smaller bound: the factor falls from 1e8 for 5 variables
// without nonlinear nonzeros to 1 for 3001 variables with one.
TEST(SolveDriver, DerivesCellsFromTheModel) {
    const struct {
        int n, m, nonlinear, log, slp_log;
        double growth;
    } cases[] = {{5, 2, 0, 10, 5, 1e8}, {50, 500, 1, 10, 5, 1e4}, {999, 501, 1, 5, 1, 100}, {3001, 2, 1, 1, 1, 1}};
    for (const auto& expected : cases) {
        Bare_Caller caller;
        caller.set(XOIDEF_NUMVAR, expected.n);
        caller.set(XOIDEF_NUMCON, expected.m);
        caller.set(XOIDEF_NUMNLNZ, expected.nonlinear);
        caller.set(XOIDEF_WORKSPACE, 1000.0);
        caller.set(XOIDEF_WORKFACTOR, 1.5);
        Solve_Driver driver(caller.control);
        // Only set_up is called, as the cells are derived there. The run itself is never started.
        ASSERT_TRUE(driver.set_up());
        const auto& XMI = driver.record();
        EXPECT_EQ(XMI.LFILOG, expected.log);
        EXPECT_EQ(XMI.LFILOS, expected.slp_log);
        EXPECT_DOUBLE_EQ(XMI.RTMAXV, 31622776.60168379 * expected.growth);
        EXPECT_EQ(XMI.LJOBJC, expected.n + 2);
        // The 1000 words registered times the work factor 1.5.
        EXPECT_EQ(XMI.Work_Length, 1500);
    }
}

// A sound solve first counts the callback calls. The same solve is then repeated once for each of
// them, with that call failing. The options text and the option list must be the same in both, or
// the call numbers would no longer match.
TEST(SolveDriver, EveryFailingCallbackFailsTheSolve) {
    const std::string text = "lfemsg 5\nrtnew 1\nTITLE\nwhat\nDUMP\nTIME\n";
    Bare_Caller sound(text);
    sound.options = {{"LFITER", 100}, {"UNKNOWN", 0}};
    ASSERT_EQ(sound.solve(), 0) << sound.log.text();
    for (int call = 1; call <= sound.calls; ++call) {
        Bare_Caller caller(text);
        caller.options = sound.options;
        caller.failing_call = call;
        // Odd calls fail with 7 and even ones with INT_MIN, which has no positive counterpart in
        // an int. A 7 must come back as -7, while INT_MIN must come back unchanged: call 7 gives
        // -7 and call 6 gives INT_MIN.
        caller.failure = call % 2 ? 7 : INT_MIN;
        // The estimate has codes of its own for the four calls that it makes after the banner.
        const int expected = call == 2 ? -3 : call >= 3 && call <= 5 ? -4 : call % 2 ? -7 : INT_MIN;
        EXPECT_EQ(caller.solve(), expected) << "call " << call;
    }
}

// Only a regular file is read: a FIFO or a device could hold up the solve or never end.
TEST(SolveDriver, GoesOnWithoutAnUnreadableOptionsFile) {
    const Idle_Fifo fifo;
    // In turn a missing file, a directory, a name longer than common file systems allow, a device
    // that never ends, and a FIFO.
    for (const std::string& name :
         {std::string("no such file"), std::string("."), std::string(300, 'x'), std::string("/dev/zero"), fifo.name}) {
        Bare_Caller caller;
        caller.file_name = name;
        EXPECT_EQ(caller.solve(), 0);
        EXPECT_TRUE(caller.log.contains(" Cannot find option file")) << name;
        EXPECT_TRUE(caller.log.contains(" Using default options."));
    }
    EXPECT_FALSE(fifo.waited);
}

// A file one byte too long whose excess lies beyond the head.
TEST(SolveDriver, RefusesAnOptionsFileThatIsTooLong) {
    // "INPUT" and its newline take 6 bytes, so the total is the limit - 5 + 6, one byte over.
    const Scratch_File long_file("INPUT\n" + std::string(most_options_file_bytes - 5, 'x'));
    Bare_Caller caller;
    caller.file_name = long_file.name;
    EXPECT_EQ(caller.solve(), XOI_ERROR_NO_OUTPUT);
    EXPECT_TRUE(caller.log.contains(options_file_too_large)) << caller.log.text();
}

// The callback would end its sequence by itself, one option too late.
TEST(SolveDriver, AnOptionCallbackIsAskedForABoundedNumberOfOptions) {
    Bare_Caller caller;
    // The values run from 1001 to 11001. The 10000th option carries 11000 and must still be taken,
    // while the one after it, 11001, must never be asked for.
    for (int k = 1; k <= most_option_calls + 1; ++k) caller.options.push_back({"LFITER", 1000.0 + k});
    EXPECT_EQ(caller.solve(), XOI_OK);
    EXPECT_TRUE(caller.log.contains(" ** The Option callback has offered 10000 options. It is asked no more."));
    EXPECT_TRUE(caller.log.contains("SET       LFITER   =    11000"));
    EXPECT_FALSE(caller.log.contains("SET       LFITER   =    11001"));
}

TEST(SolveDriver, LaterSourcesOfAnOptionWin) {
    // Returns the iteration limit in force once all sources have been read. CRPRINT echoes it to
    // the log and EXIT ends the program before any OPTIMIZE, which is why the solve is expected to
    // return XOI_ERROR_NO_OUTPUT.
    const auto limit_after = [](const std::string& text, const std::vector<Bare_Caller::Option>& options = {}) {
        Bare_Caller caller(text + "INPUT\nCRPRINT lfiter\nEXIT\n");
        caller.set(XOIDEF_ITLIM, 1);
        caller.options = options;
        EXPECT_EQ(caller.solve(), XOI_ERROR_NO_OUTPUT);
        const std::string log = caller.log.text(), echo = "CRPRINT   LFITER   =";
        // std::stoi skips the blanks after the equals sign and stops at the first character that
        // is not part of the number.
        return std::stoi(log.substr(log.find(echo) + echo.size()));
    };
    // From weakest to strongest: the registered limit, the options text, a later line of that text
    // after TITLE, and the option callback.
    EXPECT_EQ(limit_after(""), 1);
    EXPECT_EQ(limit_after("lfiter 2\n"), 2);
    EXPECT_EQ(limit_after("lfiter 2\nTITLE\nlfiter 3\n"), 3);
    EXPECT_EQ(limit_after("lfiter 2\nTITLE\nlfiter 3\n", {{"lfiter", 4}}), 4);
}

// Refusals are counted in total, not in a row: the accepted LSSCAL between them does not reset the
// count. Each round of the three options adds two refusals, so the twentieth is the tenth NOTHING,
// and LSSCAL has been set only 9 times by then.
TEST(SolveDriver, OptionCallbackIsGivenUpAfterTwentyRefusals) {
    Bare_Caller caller;
    caller.options = {{"rtnew", 1}, {" nothing", 1}, {"lsscal", 2}};
    caller.repeat_options = true;
    EXPECT_EQ(caller.solve(), 0);
    EXPECT_THAT(caller.log.screen, Contains(" ** Option name \"RTNEW\" cannot be reset.").Times(10));
    EXPECT_THAT(caller.log.screen, Contains(" ** Option name \"NOTHING\" is unknown.").Times(10));
    EXPECT_THAT(caller.log.document, Contains("  ***  Line    0  SET       LSSCAL   = TRUE").Times(9));
}

}  // namespace
}  // namespace xolner::test

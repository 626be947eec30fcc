/*
 * Runs short control programs through whole solves and checks the lines they log. The helper gives
 * each program a fresh caller, compares the return code and hands back the logged document for
 * matching, so nothing carries over from one program to the next. The time limit test drives the
 * caller directly, because it also needs a limit and the two statuses.
 */
#include <gmock/gmock.h>

#include "bare_caller.hpp"

namespace xolner::test {
namespace {

using testing::Contains;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

/// The document of a solve with this program, which must end with `code`.
std::vector<std::string> document_of(const std::string& program, int code = XOI_ERROR_NO_OUTPUT, int square = 0) {
    Bare_Caller caller(program);
    caller.set(XOIDEF_SQUARE, square);
    // A non-fatal check, since the fatal kind cannot be used in a function that returns a value;
    // the document is returned even when the code differs.
    EXPECT_EQ(caller.solve(), code) << caller.log.text();
    return caller.log.document;
}

TEST(ProgramExecutor, LoopWithASubroutine) {
    // BRANCH picks its label by the last TEST: less, equal, greater, with * for the next line.
    // Four rounds give 1 + 2 + 3 + 4 = 10 and 4 * 0.25 = 1. The NEXT after the tests has no
    // PERFORM to return to and falls through to CRPRINT.
    const auto document = document_of(R"(TITLE adds up 1 to 4 in LFTABU, and counts in quarters in RVWEIG
again   STEP lfinvl 1
        PERFORM add
        TEST lfinvl 4
        BRANCH again done wrong
add     STEP lftabu lfinvl
        STEP rvweig 0.25
        NEXT
done    TEST rvweig 0.5
        BRANCH wrong *
        TEST lsscal false
        BRANCH wrong * wrong
        NEXT
        CRPRINT lftabu rvweig lsscal
        MESSAGE All done, at last ! really
        EXIT
wrong   MESSAGE Astray
        EXIT)");
    // Line numbers count from the TITLE line as 1, so inserting a program line shifts the 14 and
    // 15 expected here.
    EXPECT_THAT(document, Contains("  ***  Line   14  CRPRINT   LFTABU   =       10"));
    EXPECT_THAT(document, Contains("  ***  Line   14  CRPRINT   RVWEIG   =      1.000000000"));
    EXPECT_THAT(document, Contains("  ***  Line   15  MESSAGE   All done, at last ! really"));
    EXPECT_THAT(document, Not(Contains(EndsWith("MESSAGE   Astray"))));
    EXPECT_THAT(document, Contains(HasSubstr("Max used =")));
}

TEST(ProgramExecutor, LastLinesOfAProgramThatCannotFinishStillArrive) {
    // The label stands on its own PERFORM, so the call repeats itself without a NEXT until the
    // stack is full.
    const auto overflow = document_of("deeper PERFORM deeper");
    EXPECT_THAT(overflow, Contains(HasSubstr("PERFORM with Lbranch =  1")).Times(11));
    EXPECT_THAT(overflow.back(), EndsWith("Perform stack overflow - abort."));
    EXPECT_EQ(document_of("BRANCH nowhere").back(), "      1 Error(s) in control program");
}

// The loop would end by itself after 999 rounds, without a report. At the time limit it ends at once, and reports the
// point so far, or the conclusion that the solve has reached before.
TEST(ProgramExecutor, ALoopEndsAtTheTimeLimit) {
    const std::string loop =
        "again   STEP lfinvl 1\n        TEST lfinvl 1000\n        BRANCH again done done\ndone    EXIT\n";
    // The first limit has passed before OPTIMIZE can finish; the second is ample, and RVTIME is
    // set to -1 only after the optimum is found.
    const struct {
        double limit;
        std::string before_loop;
        int model_status, solver_status;
    } cases[] = {
        {0.0, "", XOI_MODEL_INTERMEDIATE_INFEASIBLE, XOI_SOLVER_TIME_LIMIT},
        {1e6, "SET RVTIME -1\n", XOI_MODEL_LOCALLY_OPTIMAL, XOI_SOLVER_NORMAL},
    };
    for (const auto& [limit, before_loop, model_status, solver_status] : cases) {
        Bare_Caller caller("INPUT\nOPTIMIZE\n" + before_loop + loop);
        caller.set(XOIDEF_RESLIM, limit);
        EXPECT_EQ(caller.solve(), XOI_OK) << caller.log.text();
        EXPECT_EQ(caller.model_status, model_status);
        EXPECT_EQ(caller.solver_status, solver_status);
        // One logged STEP shows that the loop stopped in its first round.
        EXPECT_THAT(caller.log.document, Contains(HasSubstr("STEP      LFINVL")).Times(1));
        EXPECT_TRUE(caller.log.contains("Time limit reached in the control program"));
    }
}

TEST(ProgramExecutor, VerbsOutOfOrderAreSkipped) {
    const auto early = document_of("OPTIMIZE");
    EXPECT_THAT(early, Contains(EndsWith("Problem not read in - OPTIMIZE skipped.")));
    EXPECT_THAT(early, Contains(EndsWith("MESSAGE   MAJOR ERROR - TERMINATE")));
    // The program holds one INPUT, yet a second is skipped and the code is 0: without EXIT,
    // execution runs on past the last line given.
    EXPECT_THAT(document_of("INPUT", 0), Contains(EndsWith("Problem already read in - INPUT skipped.")));
}

TEST(ProgramExecutor, CellsThatShapedTheModelStay) {
    const auto refusal = HasSubstr("must not be reset");
    // STEP is refused like a plain assignment.
    EXPECT_THAT(document_of("INPUT\nlsdual t\nSTEP lknbnd 1\nlssqrs f\nEXIT", XOI_ERROR_NO_OUTPUT, 1),
                Contains(refusal).Times(3));
    // Setting lknbnd before INPUT is allowed, and so is lsdual f after it, where lsdual t was
    // refused above.
    EXPECT_THAT(document_of("TITLE\nlknbnd 1\nINPUT\nlsdual f\nlsscal f", 0), Not(Contains(refusal)));
}

}  // namespace
}  // namespace xolner::test

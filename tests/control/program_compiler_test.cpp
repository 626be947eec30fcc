/*
 * Tests the reading of an options file and its translation into the integer code of a control
 * program. The leading assignments are carried out at once on the record; the statements from the
 * first other one on are compiled, and the missing parts of the default program are added. Both
 * steps share one open file, so the second goes on where the first stopped. The tests look at the
 * code, the cells, the log and the counts of errors, also for random text and for too little
 * memory.
 */
#include "control/program_compiler.hpp"

#include <gmock/gmock.h>

#include <climits>
#include <random>

#include "control/cell_defaults.hpp"
#include "control/compiled_program.hpp"
#include "support/scratch_file.hpp"
#include "support/test_record.hpp"

namespace xolner::test {
namespace {

using testing::Contains;
using testing::ElementsAre;

/// Reads the head of an options file and compiles the rest.
struct Compilation : Test_Record {
    // The defaults come first, or they would overwrite the assignments from the file. The head
    // must be read before the program, because the compiler takes up the file at the statement
    // that ended the head.
    explicit Compilation(const std::string& text, int work_words = 10'000) : Test_Record(work_words) {
        set_defaults(XMI);
        const Scratch_File file(text);
        Options_File options;
        EXPECT_TRUE(options.open(file.name));
        Parse_Crcell_Assignments(XMI, options);
        errors = Parse_Control_Program(XMI, options);
    }

    // Walks the code from address 1 by the length of each instruction. In the default program
    // INPUT takes three words, so the next instruction is at address 4.
    std::vector<Verb> verbs() const {
        std::vector<Verb> found;
        for (int address = 1; address <= XMI.CODE.length(); address += instruction_at(XMI, address).words()) {
            found.push_back(instruction_at(XMI, address).verb);
        }
        return found;
    }

    int errors;
};

TEST(ProgramCompiler, DefaultProgram) {
    Test_Record record;
    Options_File none;
    // Each instruction is a line number, a verb, a parameter count and the parameters. The first
    // six take 3, 7, 3, 11, 3 and 3 words, so the MAJERR message starts at address 31, which is
    // the target that both branches name.
    EXPECT_EQ(Parse_Control_Program(record.XMI, none), 0);
    // clang-format off
    EXPECT_EQ(elements_of(record.XMI.CODE), (std::vector<int>{
        1, 9, 0,    2, 1, 4, 0, 31, 38, 45,                 // INPUT and its branch
        3, 10, 0,   4, 1, 8, 0, 0, 0, 0, 0, 0, 0, 31,       // OPTIMIZE and its branch
        5, 12, 0,   6, 2, 0,                                // OUTPUT, EXIT
        7, 8, 1, 1,     8, 2, 0,                            // MAJERR
        9, 8, 1, 8,     10, 2, 0,                           // MINERR
        11, 8, 1, 15,   12, 12, 0,   13, 2, 0}));           // JACERR
    // clang-format on
    EXPECT_EQ(stored_text(record.XMI.PCHR, 1, message_items), "MAJOR ERROR - TERMINATE");
    EXPECT_EQ(record.log().document.front(), "    1  INPUT" + std::string(66, ' ') + "(DEFAULT)");
    EXPECT_EQ(record.XMI.Stack_Top, 5);
}

TEST(ProgramCompiler, InsertsOnlyTheBranchesAndExitsThatAreMissing) {
    using enum Verb;
    // The text defines the three error labels itself, so their default blocks are not added. TITLE
    // and DUMP leave no instruction in the expected list, while SAVE does.
    const Compilation compiled(
        "RESTART\nown perform * probout\nTEST LFITER 1\n\nBRANCH *\nmajerr TITLE\nminerr DUMP\njacerr SAVE");
    EXPECT_EQ(compiled.errors, 0);
    EXPECT_THAT(compiled.verbs(), ElementsAre(restart, perform, test, branch, branch, save, input, branch, optimize,
                                              branch, output, exit, message, output, exit));
}

TEST(ProgramCompiler, DumpShowsEveryParameter) {
    Compilation compiled("DUMP");
    // The branch after OPTIMIZE has eight parameters: five zeros stand on the first line, and the
    // remaining 0, 0 and 31 go on a second one.
    EXPECT_THAT(compiled.log().document,
                Contains("     13    6       1       8         0         0         0         0         0"));
    EXPECT_THAT(compiled.log().document, Contains(std::string(28, ' ') + "         0         0        31"));
}

TEST(ProgramCompiler, HeadAndProgramRefuseTheSameAssignments) {
    // Names are cut to ten characters, so NOSUCHCELLNAME is reported as NOSUCHCELL. The number
    // 1e10 is refused because it does not fit an integer cell.
    const std::pair<std::string, std::string> cases[] = {
        {"lfiter 1 2", "The verb \"(SET)\" must have exactly 2 parameters"},
        {"set nosuchcellname 1", "Unknown Crcell \"NOSUCHCELL\""},
        {"lsscal yes", "Unknown Crcell \"YES\""},
        {"step rtnew 1", "Crcell \"RTNEW\" must not be reset"},
        {"step lsscal t", "Crcell \"LSSCAL\" cannot be incremented"},
        {"lfiter = 1e10", "Illegal value: \"1E10\""},
        {"rtnwma lfiter", "Types for parameter 1 and 2 do not match"},
    };
    for (const auto& [line, warning] : cases) {
        // With an empty start the line belongs to the head and is carried out there; after TITLE
        // it is compiled. The message must be the same, but only the compiler adds a count of
        // warnings.
        for (const std::string start : {"", "TITLE\n"}) {
            Compilation compiled(start + line);
            EXPECT_THAT(compiled.log().messages, Contains(" ** " + warning + ". The line is ignored."))
                << start << line;
            EXPECT_EQ(compiled.log().contains("      1 Warning(s) in control program"), !start.empty());
            // A refused line leaves no instruction behind, so the program is the default one,
            // which begins with INPUT.
            EXPECT_EQ(compiled.verbs().front(), Verb::input);
            EXPECT_EQ(compiled.errors, 0);
        }
    }
}

TEST(ProgramCompiler, CountsWarningsAndErrors) {
    // The labels tenletters1 and tenletters2 agree in their first ten characters, which are all
    // that count, so the second is a duplicate.
    Compilation compiled(
        "what now\nBRANCH\nMESSAGE\nCRPRINT nothing\nTEST rtnew 1\ntenletters1 NEXT\ntenletters2 BRANCH nowhere\n");
    EXPECT_EQ(compiled.errors, 2);
    for (const char* text :
         {"** Illegal Verb or Crcell \"WHAT\"", "** No labels follow", "** Verb \"MESSAGE\" must be followed",
          "\"NOTHING\". The Crcell is ignored.", "Dublicate label \"TENLETTERS\"", "Undefined label: \"NOWHERE\"",
          "      2 Error(s) in control program", "      4 Warning(s) in control program"}) {
        EXPECT_TRUE(compiled.log().contains(text)) << text;
    }
}

TEST(OptionsHead, EndsAtTheFirstOtherStatementOrAtANul) {
    Compilation compiled(
        "* comment\r\nlfiter = 7\r\nSTEP lfiter lfemsg\r\nstep lfstal 2e9\nstep lfstal 2e9\nhere lfiter 1\nlfemsg 1\n");
    // The assignment gives 7, and the step adds the 10 held in LFEMSG. The later "here lfiter 1"
    // has a label, so it ends the head and is compiled rather than carried out.
    EXPECT_EQ(compiled.XMI.LFITER, 17);
    // Two steps of 2e9 would pass the integer range, so the cell stops at its largest value.
    EXPECT_EQ(compiled.XMI.LFSTAL, INT_MAX);
    EXPECT_EQ(compiled.XMI.LFEMSG, 10);
    EXPECT_THAT(compiled.log().document, Contains("  ***  Line    2  (SET)     LFITER   =        7"));
    // The line that ends the head is seen by both readers but must be echoed only once.
    EXPECT_THAT(compiled.log().document, Contains("    6  here lfiter 1").Times(1));
    EXPECT_THAT(compiled.log().document, Contains("    7  lfemsg 1"));
    EXPECT_EQ(instruction_at(compiled.XMI, 1).line_number, 6);

    using namespace std::string_literals;
    // The s suffix keeps the text beyond the NUL, where a plain literal would end. Neither the
    // line with the NUL nor the one after it takes effect, so the value stays 1.
    EXPECT_EQ(Compilation("lfiter 1\nlfiter 2 \0\nlfiter 3\n"s).XMI.LFITER, 1);
    EXPECT_EQ(Compilation("TITLE\nSAVE \0\nSAVE\n"s).verbs().front(), Verb::input);
}

// Editors end lines in three ways, and some begin a UTF-8 file with a byte-order mark: each file means the same.
TEST(OptionsHead, ReadsEveryLineEndAndAByteOrderMark) {
    // The blank second line matters: if a carriage return and line feed counted as two ends, the
    // line numbers in the log and the code would differ from those of the plain file.
    const std::vector<std::string> lines = {"lfiter 3", "", "lfemsg 4", "TITLE", "rtpiva 1e-9", "* end"};
    const auto file = [&lines](const std::string& head, const std::string& end) {
        std::string text = head;
        for (const std::string& line : lines) text += line + end;
        return text;
    };
    Compilation plain(file("", "\n"));
    ASSERT_EQ(plain.XMI.LFITER, 3);
    ASSERT_EQ(plain.XMI.LFEMSG, 4);
    ASSERT_EQ(plain.errors, 0);
    for (const std::string head : {"", "\xEF\xBB\xBF"}) {
        for (const std::string end : {"\n", "\r\n", "\r"}) {
            SCOPED_TRACE(testing::PrintToString(head + end));
            Compilation compiled(file(head, end));
            EXPECT_EQ(compiled.XMI.LFITER, 3);
            EXPECT_EQ(compiled.XMI.LFEMSG, 4);
            EXPECT_EQ(compiled.errors, 0);
            EXPECT_EQ(compiled.log().document, plain.log().document);
            EXPECT_EQ(elements_of(compiled.XMI.CODE), elements_of(plain.XMI.CODE));
        }
    }
    // A file that merely starts like the mark keeps those bytes in its first line.
    for (const char* text : {"\xEF lfiter 3\n", "\xEF\xBB lfiter 3\n"}) EXPECT_NE(Compilation(text).XMI.LFITER, 3);
}

TEST(ProgramCompiler, AnyWorkArrayGivesTheSameProgramOrTheMemoryMessage) {
    // The many labels, forward branches, messages and cell lists make the compiler's tables large,
    // so that memory can run out at many different points.
    std::string text = "TITLE\n" + std::string(80, '\t') + "\n";
    for (int k = 0; k < 70; ++k) text += "BRANCH L" + std::to_string(k) + " L0\n";
    for (int k = 0; k < 70; ++k) {
        text +=
            "L" + std::to_string(k) +
            " MESSAGE text\nCRPRINT LFITER RTNEW LSSCAL LFITER RTNEW LSSCAL LFITER RTNEW LSSCAL\nlfiter 1\nrtpiva 1\nlsscal t\n";
    }
    const Compilation ample(text, 100'000);
    ASSERT_TRUE(ample.XMI.LSSPAC);
    ASSERT_EQ(ample.errors, 0);

    // The peak use of a run with ample memory is taken as the exact need. The loop tries that
    // size, then one word less, then steps of 97: a need of 1000 gives 1000, 999, 902 and so on.
    const int needed = ample.XMI.Work_Max_Used;
    for (int words = needed; words > 0; words -= words == needed ? 1 : 97) {
        Compilation compiled(text, words);
        EXPECT_FALSE(compiled.XMI.failed());
        // The compiler's temporary array must be released whether or not the memory sufficed.
        EXPECT_FALSE(compiled.XMI.CP.defined());
        EXPECT_EQ(compiled.XMI.LSSPAC, words == needed);
        EXPECT_THAT(compiled.log().screen,
                    Contains(" ** Fatal Error **  Insufficient memory to process control").Times(words < needed));
        if (words == needed) {
            EXPECT_EQ(elements_of(compiled.XMI.CODE), elements_of(ample.XMI.CODE));
        }
    }
}

TEST(ProgramCompiler, RandomTextIsDiagnosedAndBranchesLandOnInstructions) {
    const std::vector<std::string> words = {
        "\n",   "\n",   "\n",    "\t",      "*",       "!",      "A",      "MAJERR", "BRANCH", "PERFORM", "SET",
        "STEP", "TEST", "INPUT", "MESSAGE", "CRPRINT", "LFITER", "RTPIVA", "LSSCAL", "1",      "T",       "(DEFAULT)"};
    std::mt19937 random(1);
    for (int trial = 0; trial < 300; ++trial) {
        std::string text;
        for (int k = 0; k < 60; ++k) {
            // About seven draws in eight take a word from the list, and the rest add an arbitrary
            // byte, which may be a NUL or a line end. The fixed seed makes each run repeat the
            // same texts.
            text += random() % 8 ? words[random() % words.size()] + " " : std::string(1, static_cast<char>(random()));
        }
        const Compilation compiled(text);
        ASSERT_FALSE(compiled.XMI.failed()) << text;
        if (compiled.errors > 0) continue;

        // A branch may have a position without a target, so no_target is allowed beside the
        // addresses of the instructions.
        std::vector<int> addresses = {no_target};
        std::vector<int> targets;
        for (int address = 1; address <= compiled.XMI.CODE.length();) {
            const Instruction instruction = instruction_at(compiled.XMI, address);
            if (instruction.verb == Verb::branch || instruction.verb == Verb::perform) {
                targets.insert(targets.end(), instruction.parameters.begin(), instruction.parameters.end());
            }
            addresses.push_back(address);
            address += instruction.words();
        }
        // A target must be the first word of an instruction. In the default program 31 would pass,
        // but 32, inside the same message, would not.
        EXPECT_THAT(targets, testing::Each(testing::AnyOfArray(addresses))) << text;
    }
}

}  // namespace
}  // namespace xolner::test

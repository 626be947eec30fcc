/*
 * Sends numbered and text messages to a Test_Record and checks the lines it collects. One helper
 * returns what a numbered message adds to a shared record, so a test can change the record's
 * fields between calls; the other makes a fresh record for each text message. The tests cover
 * filled fields, wording that depends on the record, unknown numbers and long file names.
 */
#include <gmock/gmock.h>

#include "messages/message_catalogue.hpp"
#include "messages/text_messages.hpp"
#include "support/test_record.hpp"

namespace xolner::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Lines = std::vector<std::string>;

Lines lines_of(Test_Record& record, Message message, const Message_Parameters& parameters = {}) {
    // The record may hold lines from earlier calls, so the result starts at the size noted here.
    // An index stays valid when the vector grows, while an iterator might not.
    const std::size_t before = record.log().messages.size();
    Xonmsg(record.XMI, message, Delivery::document, parameters);
    return {record.log().messages.begin() + before, record.log().messages.end()};
}

Lines lines_of(Text_Message message, const std::string& text) {
    Test_Record record(10);
    Xonmst(record.XMI, message, Delivery::screen, text);
    return record.log().screen;
}

TEST(NumberedMessages, EveryEntryFitsTheLineStoreWithItsFieldsFilled) {
    Test_Record record(10);
    for (const Catalogue_Entry& entry : message_catalogue()) {
        SCOPED_TRACE(static_cast<int>(entry.message));
        const Lines lines = lines_of(record, entry.message, {-1.5e-120, 2.5e30, -2'000'000'000, 2'000'000'000});
        EXPECT_THAT(lines.size(), testing::AllOf(testing::Ge(1u), testing::Le(11u)));
        for (const std::string& line : lines) {
            // A brace left in a line means a field that was not filled, and a newline means two
            // lines passed as one.
            EXPECT_EQ(line.find_first_of("{}\n"), std::string::npos);
            EXPECT_LT(line.size(), std::size_t{line_length});
        }
    }
}

TEST(NumberedMessages, FieldsShowParametersAndTheRecord) {
    Test_Record record(131'072);
    auto& XMI = record.XMI;
    // Sizes count words of eight bytes: 131072 * 8 = 1048576 bytes is shown as 1.00 Mbytes, and
    // 65536 words as 0.50.
    XMI.Work_Size_Estimate = 3 * 131'072;
    XMI.Work_Size_Minimum = 65'536;
    XMI.LJNSTR = 10;
    XMI.LJNROW = 5;
    // Two figures are differences: 25 less the 5 constraints gives 20 Jacobian elements, and 9
    // less the 2 on the diagonal gives 7 Hessian elements below it.
    XMI.LKJACE = 25;
    XMI.Nonlinear_Nonzeros = 6;
    XMI.Hessian_Count = 9;

    EXPECT_THAT(lines_of(record, Message::request_more_memory),
                ElementsAre("                    You must request more memory.",
                            "                    Current   XOLNER space =    1.00 Mbytes",
                            "                    Estimated XOLNER space =    3.00 Mbytes",
                            "                    Minimum   XOLNER space =    0.50 Mbytes", " "));
    EXPECT_THAT(lines_of(record, Message::pretriangular_residual, {.P1 = 1.5e-3, .P2 = 123.456}),
                ElementsAre("    Residual=           1.50000000E-03", "    Tolerance (Rtnwtr)= 123.45600", " "));
    EXPECT_THAT(lines_of(record, Message::model_statistics),
                ElementsAre(" ", "    The model has 10 variables and 5 constraints",
                            "    with 20 Jacobian elements, 6 of which are nonlinear."));
    EXPECT_THAT(
        lines_of(record, Message::hessian_statistics, {.P3 = 4, .P4 = 2}),
        ElementsAre(HasSubstr("has 2 elements on"), "    7 elements below the diagonal, and 4 nonlinear variables."));
}

TEST(NumberedMessages, WordingFollowsTheCase) {
    Test_Record record(10);
    auto& XMI = record.XMI;
    EXPECT_EQ(lines_of(record, Message::objective_index_out_of_range, {.P3 = 5}).size(), 3u);
    EXPECT_THAT(lines_of(record, Message::objective_index_out_of_range, {.P3 = -1})[2],
                HasSubstr("not been initialized"));
    // Here -1 is the start that was found and 1 the one required. The last-column message below
    // takes its values the other way round: 120 is required and 119 was found.
    EXPECT_THAT(lines_of(record, Message::first_column_start_wrong, {.P3 = -1, .P4 = 1}),
                ElementsAre(HasSubstr("must be 1. Was -1."), HasSubstr("not been defined"), " "));
    EXPECT_THAT(lines_of(record, Message::last_column_start_wrong, {.P3 = 121})[0], HasSubstr("nonzeros+1 = 121."));
    XMI.Base_Zero = true;
    EXPECT_THAT(lines_of(record, Message::last_column_start_wrong, {.P3 = 120, .P4 = 119}),
                ElementsAre("                    Last element must be number of nonzeros = 120.",
                            "                    Was 119.", " "));

    XMI.Base_Rtmaxj = XMI.Base_Rtmaxv = XMI.RTMAXV = 1;
    XMI.RTMAXJ = 100;
    XMI.Large_Rtmaxj_Warning = XMI.Large_Rtmaxv_Warning = true;
    // A limit is named if it is very large, as 100 is against a base of 1, and its flag is still
    // set. Naming it clears the flag, so the next call speaks of Rtmaxv alone although RTMAXJ is
    // still 100.
    EXPECT_THAT(lines_of(record, Message::very_large_limits)[1], HasSubstr("Rtmaxj is very large"));
    EXPECT_TRUE(!XMI.Large_Rtmaxj_Warning && XMI.Large_Rtmaxv_Warning);
    XMI.RTMAXV = 100;
    EXPECT_THAT(lines_of(record, Message::very_large_limits)[1], HasSubstr("Rtmaxv is very large"));
    XMI.Large_Rtmaxj_Warning = XMI.Large_Rtmaxv_Warning = true;
    EXPECT_THAT(lines_of(record, Message::very_large_limits)[1], HasSubstr("both very large"));
    EXPECT_FALSE(XMI.Large_Rtmaxj_Warning || XMI.Large_Rtmaxv_Warning);
}

TEST(Catalogues, AnUnknownNumberIsFatal) {
    Test_Record record(10);
    // Both functions print the number and then raise system error 14. The second call still
    // reaches the screen after the first has already been fatal.
    Xonmsg(record.XMI, Message{4321}, Delivery::screen);
    Xonmst(record.XMI, Text_Message{4008}, Delivery::screen);
    EXPECT_THAT(record.log().screen,
                ElementsAre(" ** Unknown message number 4321 in Xonmsg.", " **** System Error Number   14",
                            " ** Unknown message number 4008 in Xonmst.", " **** System Error Number   14"));
    EXPECT_EQ(record.XMI.Termination_Code, 200);
}

TEST(TextMessages, LongNamesGetLinesOfTheirOwn) {
    const auto x = [](int count) { return std::string(count, 'x'); };
    EXPECT_THAT(lines_of(Text_Message::using_options_file, x(60) + "  "),
                ElementsAre(" Using option file " + x(60), " "));
    // A blank, two quotes and 77 characters fill exactly 80 columns. A name of 78 is split: 75
    // characters on the first line and the other 3 on a continuation line.
    EXPECT_THAT(lines_of(Text_Message::using_options_file, x(77)),
                ElementsAre(" Using option file", " \"" + x(77) + '"', " "));
    EXPECT_THAT(lines_of(Text_Message::restart_file_not_found, x(78)),
                ElementsAre(" ", HasSubstr("File name="), " \"" + x(75), "  xxx\"", " "));
    EXPECT_THAT(lines_of(Text_Message::options_file_not_found, x(150)),
                ElementsAre(" Cannot find option file", " \"" + x(75), "  " + x(75) + '"'));
    // Three pieces of 75 take 225 characters, and the fourth takes the remaining 85 instead of
    // leaving some for a fifth.
    EXPECT_EQ(lines_of(Text_Message::options_file_not_found, x(310)).back(), "  " + x(85) + '"');
}

}  // namespace
}  // namespace xolner::test

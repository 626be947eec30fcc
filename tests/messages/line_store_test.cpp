/*
 * Makes 3000 random writes through the line store and keeps plain vectors of what each stream
 * should receive. The streams are compared one by one at the end, so order is checked within a
 * stream but not between streams. A second test checks where a long line is cut.
 */
#include "messages/line_store.hpp"

#include <gtest/gtest.h>

#include <random>

#include "support/test_record.hpp"

namespace xolner::test {
namespace {

void add_spaced(std::vector<std::string>& stream, Spacing spacing, const std::string& line) {
    if (spacing == Spacing::blank_before || spacing == Spacing::blank_around) stream.push_back(" ");
    stream.push_back(line);
    if (spacing == Spacing::blank_after || spacing == Spacing::blank_around) stream.push_back(" ");
}

TEST(LineStore, EveryLineReachesItsStreamsInOrder) {
    Test_Record record;
    auto& XMI = record.XMI;
    Message_Log expected;
    std::mt19937 random(3);
    for (int k = 0; k < 3000; ++k) {
        const std::string line = "line " + std::to_string(k);
        // The cast relies on the spacings being numbered 1 to 4.
        const auto spacing = static_cast<Spacing>(1 + random() % 4);
        const unsigned writer = random() % 12;
        if (writer == 0) {
            to_screen(XMI, spacing, line);
            add_spaced(expected.screen, spacing, line);
        } else if (writer == 1) {
            to_both(XMI, spacing, line);
            add_spaced(expected.screen, spacing, line);
            add_spaced(expected.document, spacing, line);
        } else if (writer < 8) {
            to_document(XMI, spacing, line);
            add_spaced(expected.document, spacing, line);
        } else {
            const bool on_screen = random() % 2;
            begin_message(XMI, on_screen);
            for (int count = 1 + random() % 11; count > 0; --count) {
                write_message_line(XMI, line);
                if (on_screen) expected.screen.push_back(line);
                expected.document.push_back(line);
                expected.messages.push_back(line);
            }
            // The expected streams ignore this flag, so neither value may change what is logged.
            end_message(XMI, random() % 4 == 0);
        }
        // Checking after each step stops the test at the write that broke the bound.
        ASSERT_LT(XMI.Document_Count, 18);
    }
    EXPECT_EQ(record.log().screen, expected.screen);
    EXPECT_EQ(record.log().document, expected.document);
    EXPECT_EQ(record.log().messages, expected.messages);
}

TEST(LineStore, LongLinesAreCut) {
    Test_Record record;
    // The text has 130 + 6 = 136 characters and the line keeps 132, so the number loses its last
    // four digits.
    to_document(record.XMI, Spacing::line, std::string(130, 'x'), I(6, 123456));
    EXPECT_EQ(record.log().document, std::vector{std::string(130, 'x') + "12"});
}

}  // namespace
}  // namespace xolner::test

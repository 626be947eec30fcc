/*
 * Compares what the vector printers write to the log, line by line, and provokes the system errors
 * that end their misuse. Every case starts from a new record, so neither log lines nor an earlier
 * error carry over.
 */
#include "core/vector_printers.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "support/test_record.hpp"

namespace xolner::test {
namespace {

using Lines = std::vector<std::string>;

TEST(VectorPrinters, ChooseTheFormByTheShareOfNonzeros) {
    // Two nonzeros among eleven are printed as pairs of index and value, five among eleven as full
    // rows with their index range.
    const std::pair<std::vector<double>, std::string> first_lines[] = {
        {{}, " X1   : Empty."},
        {std::vector(11, 0.0), " X1   : Zero."},
        {{0, 2, 0, 0, 0, 0, 0, 0, 0, 0, -1}, "X1       2: 2.00000000000E+00    11:-1.00000000000E+00"},
        {{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0},
         "X1  (    1-    3)   1.00000000000E+00  1.00000000000E+00  1.00000000000E+00"},
    };
    for (const auto& [elements, line] : first_lines) {
        Test_Record record;
        record.define(record.XMI.X1, elements);
        Xopvrl(record.XMI, record.XMI.X1);
        EXPECT_EQ(record.log().document.front(), line);
    }
}

TEST(VectorPrinters, ShowOnlyTheRangeAndTheElementsPassed) {
    Test_Record record;
    auto& XMI = record.XMI;
    record.define(XMI.IR, {10, 20, 30, 40});
    record.define(XMI.IC, {7});
    record.define(XMI.UM, {0.5, 0.0});
    // The numbers are an offset and a count: skipping 1 and taking 2 shows elements 2 to 3.
    Xoppjl(XMI, XMI.IR, 1, 2);
    // The heading follows the vector number passed, not the vector that supplies the elements, so
    // the 7 of IC appears under IR.
    Xopvjl(XMI, XMI.IR.number(), XMI.IC);
    // Here the first number is a position counted from 1. Element 2 of UM is shown with IR(2) = 20
    // as its index, even though it is zero.
    Xopvrip(XMI, XMI.UM, XMI.IR, 2, 1);
    EXPECT_EQ(record.log().document, (Lines{"IR  (    2-    3)      20     30", "IR  (    1-    1)       7",
                                            "UM      20: 0.00000000000E+00"}));
}

TEST(VectorPrinters, MisuseEndsInItsSystemError) {
    using Record = Xolner_Model_Information;
    const std::pair<int, std::function<void(Record&)>> cases[] = {
        {1405, [](Record& XMI) { Xopvrl(XMI, 0, XMI.X1); }},
        {1406, [](Record& XMI) { Xopvrl(XMI, XMI.X2); }},
        {1413, [](Record& XMI) { Xopvkl(XMI, XMI.X1.number(), XMI.CP); }},
        {1415, [](Record& XMI) { Xopsrl(XMI, XMI.X1, 4); }},
        {1417, [](Record& XMI) { Xopsjl(XMI, XMI.IR, 0); }},
        {1425, [](Record& XMI) { Xopprl(XMI, XMI.X1, -1, 1); }},
        {1427, [](Record& XMI) { Xopprl(XMI, XMI.X1, 2, 2); }},
        {1441, [](Record& XMI) { Xopvrip(XMI, XMI.X1, XMI.IR, 1, -1); }},
        {1442, [](Record& XMI) { Xopvrip(XMI, XMI.X1, XMI.IR, 0, 1); }},
        {1443, [](Record& XMI) { Xopvrip(XMI, XMI.X1, XMI.IR, 2, 3); }},
    };
    for (const auto& [number, misuse] : cases) {
        Test_Record record;
        // Only X1 is defined, so X2, CP and IR serve as undefined vectors. With length 3, offset 2
        // and count 2 would reach element 4, as would position 2 and count 3.
        record.define(record.XMI.X1, {1.0, 2.0, 3.0});
        misuse(record.XMI);
        EXPECT_TRUE(record.has_system_error(number)) << number << '\n' << record.log().text();
    }
}

}  // namespace
}  // namespace xolner::test

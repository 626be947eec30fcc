/*
 * Checks how a line of control text splits into tokens, how a token's text becomes a value of a
 * given type, and how a name leads to its directory cell. The first two tests are tables of input
 * and expected result, and a failure prints its input. The last one holds the directory against a
 * set built from the record's lists.
 */
#include "control/program_text.hpp"

#include <gmock/gmock.h>

#include <set>

namespace xolner::test {
namespace {

TEST(ProgramText, LinesSplitIntoTokens) {
    // A star opens a comment only in the first column, an eleventh word is dropped, and so is text
    // in parentheses. Sixteen tabs fill 128 columns, so four letters fit before column 132. After
    // 79 blanks only one letter is kept, so that limit counts characters before tabs are expanded.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"rtnwma=1e-7 ! a # b", {"RTNWMA", "1E-7"}},
        {"a,b:c;d#e", {"A", "B", "C", "D"}},
        {"* a comment", {}},
        {" * x", {"*", "X"}},
        {"", {}},
        {"EXIT (DEFAULT)", {"EXIT"}},
        {"1 2 3 4 5 6 7 8 9 10 11", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {std::string(16, '\t') + "abcdef", {"ABCD"}},  // cut in column 132
        {std::string(79, ' ') + "ab", {"A"}},
    };
    for (const auto& [line, expected] : cases) {
        std::vector<std::string> words;
        for (const Token& token : Xotokn(line).tokens) words.push_back(token.word);
        EXPECT_EQ(words, expected) << line;
    }
    // The tab carries B to column 9. The text keeps its case and its comment but loses trailing
    // blanks.
    EXPECT_EQ(Xotokn("a\tB = 1 ! c  ").text, "a       B = 1 ! c");
}

TEST(ProgramText, ValuesFollowTheirType) {
    using enum Cell_Type;
    // Integers round halves away from zero and pass through single precision: 16777217 is 2^24 +
    // 1, which a float cannot hold, and becomes 2^24.
    const std::tuple<const char*, Cell_Type, Cell_Value> constants[] = {
        {"1.00000E-07", real, 1e-7}, {"1D3", real, 1e3},     {"1.5+3", real, 1.5e3},
        {"-.5-1  ", real, -0.05},    {"+5.", real, 5.0},     {"2.5", integer, 3},
        {"-2.5", integer, -3},       {"1E3", integer, 1000}, {"16777217", integer, 16'777'216},
        {"1E-50", integer, 0},       {"ON", logical, true},  {"F", logical, false},
    };
    for (const auto& [text, type, value] : constants) {
        EXPECT_EQ(Xovalu(text, type).kind, Parsed_Value::Kind::constant) << text;
        EXPECT_EQ(Xovalu(text, type).value, value) << text;
    }
    for (const char* text : {"1.2.3", "+INF", "-NAN", "0X10", "1E", "1E+-3", "+-1", "++1", "--1", ".", "+", "1E999"}) {
        EXPECT_EQ(Xovalu(text, real).kind, Parsed_Value::Kind::illegal) << text;
    }
    // In single precision 2147483647 rounds up to 2^31, one beyond the largest integer.
    for (const char* text : {"1E10", "-1E300", "2147483647"}) {
        EXPECT_EQ(Xovalu(text, integer).kind, Parsed_Value::Kind::illegal) << text;
    }
    EXPECT_EQ(Xovalu("INF", real).kind, Parsed_Value::Kind::name);
    EXPECT_EQ(Xovalu("YES", logical).kind, Parsed_Value::Kind::name);
}

/// The directory and the record's lists are written separately, and a wrong index would set another option.
TEST(CellDirectory, EveryCellIsTheComponentOfItsName) {
    std::set<std::tuple<std::string_view, Cell_Type, int>> components;
#define XOLNER_REAL(index, name) components.emplace(#name, Cell_Type::real, index);
#define XOLNER_INTEGER(index, name) components.emplace(#name, Cell_Type::integer, index);
#define XOLNER_LOGICAL(index, name) components.emplace(#name, Cell_Type::logical, index);
#define XOLNER_CODE(index, name, Type)
#include "record/integers.def"
#include "record/logicals.def"
#include "record/reals.def"

    EXPECT_EQ(Cell_Directory().size(), 192u);
    for (const Control_Cell& cell : Cell_Directory()) {
        EXPECT_TRUE(components.contains({cell.Cell_Name, cell.address.type, cell.address.index})) << cell.Cell_Name;
        // Comparing addresses also catches a name that occurs twice, since the lookup can return
        // only one of its cells.
        EXPECT_EQ(Xofndc(std::string(cell.Cell_Name) + "  "), &cell);
    }
    for (const char* name : {"", "lfiter", "LFITER  X", "LJSTAT"}) EXPECT_EQ(Xofndc(name), nullptr) << name;
}

}  // namespace
}  // namespace xolner::test

// The documents say what the library does.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "control/program_text.hpp"
#include "optimizer/option_ranges.hpp"
#include "support/loaded_model.hpp"

namespace xolner::test {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string text_of(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(XOLNER_SOURCE_DIR "/" + path).rdbuf();
    return text.str();
}

struct Documented_Option {
    std::string type, default_value, range;
};

/// The table rows that begin with a name and a type.
std::multimap<std::string, Documented_Option> documented_options() {
    // Keeps duplicates, so an option listed twice shows up in the comparison of the counts.
    std::multimap<std::string, Documented_Option> options;
    std::istringstream reference(text_of("docs/options.md"));
    for (std::string line; std::getline(reference, line);) {
        char name[16], type[16], default_value[32], range[32];
        // The widths are one below the buffer sizes, to leave room for the zero. A row "| `NAME` |
        // real | 0.5 | 0 to 1 |" fills all four; headings and separators lack the backquote and
        // drop out. Default and range keep trailing blanks, which the test strips with >>.
        if (std::sscanf(line.c_str(), "| `%15[^`]` | %15s | %31[^|]| %31[^|]|", name, type, default_value, range) == 4)
            options.insert({name, {type, default_value, range}});
    }
    return options;
}

// A logical becomes 0 or 1, the same as figure makes of "true" and "false".
double number(const Cell_Value& value) {
    return std::visit([](auto held) { return static_cast<double>(held); }, value);
}

// The tables give rounded figures, so both sides are compared as text of three significant digits:
// INT_MAX becomes 2.15e+09.
std::string three_digits(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

/// A figure of the tables: a number, a logical, the number of rows, or another option, perhaps divided by a number.
double figure(const Xolner_Model_Information& XMI, const std::string& text) {
    if (text == "true" || text == "false") return text == "true";
    if (text == "NUMCON") return XMI.LJNROW;
    // Looked for before the name, since "NAME/10" as a whole is no option. If NAME holds 1000, the
    // result is 100. Text that is neither an option nor a number makes stod throw.
    if (const std::size_t slash = text.find('/'); slash != std::string::npos)
        return figure(XMI, text.substr(0, slash)) / std::stod(text.substr(slash + 1));
    const Control_Cell* cell = find_cell(text);
    return cell ? number(cell_value(XMI, cell->address)) : std::stod(text);
}

/// What the start of an optimization makes of a value far out on one side.
double clamped(Xolner_Model_Information& XMI, const Control_Cell& cell, int side) {
    // Works on the live model and puts every cell back afterwards, so that the next option is
    // again tested against the defaults.
    std::vector<std::pair<Cell_Address, Cell_Value>> before;  // of all, since some options bound others
    for (const Control_Cell& each : Cell_Directory()) before.emplace_back(each.address, cell_value(XMI, each.address));
    Xosetc(XMI, cell.address, cell.address.type == Cell_Type::real ? Cell_Value(side * 1e300) : side * INT_MAX);
    clamp_options(XMI);
    const double after = number(cell_value(XMI, cell.address));
    for (const auto& [address, value] : before) Xosetc(XMI, address, value);
    return after;
}

TEST(Documents, TheOptionReferenceHasEveryOptionWithItsTypeDefaultAndRange) {
    Model model;  // of the size for which the reference gives the defaults
    model.minimize(square(model.add_variables(1000).front()));
    Loaded_Model loaded(model);
    auto& XMI = loaded.XMI;
    const auto options = documented_options();
    // Together with the search for each name below, equal counts mean that the table has no option
    // too many.
    EXPECT_EQ(options.size(), Cell_Directory().size());

    for (const Control_Cell& cell : Cell_Directory()) {
        SCOPED_TRACE(cell.Cell_Name);
        const auto entry = options.find(std::string(cell.Cell_Name));
        ASSERT_NE(entry, options.end());
        const Cell_Type type = cell.address.type;
        EXPECT_EQ(entry->second.type, type == Cell_Type::real      ? "real"
                                      : type == Cell_Type::integer ? "integer"
                                                                   : "logical");

        std::string default_value, low, to, high;
        std::istringstream(entry->second.default_value) >> default_value;
        // "0 to 1" splits into its two limits, while "any" or "read" leaves the last two strings
        // empty.
        std::istringstream(entry->second.range) >> low >> to >> high;
        EXPECT_EQ(three_digits(figure(XMI, default_value)), three_digits(number(cell_value(XMI, cell.address))));
        // The range of an option that cannot be set starts with the word "read".
        EXPECT_EQ(low == "read", !cell.settable);
        if (type == Cell_Type::logical || !cell.settable) continue;

        // The same far values that clamped sets, so "any" means that they come through unchanged
        // on both sides.
        const double far = type == Cell_Type::real ? 1e300 : INT_MAX;
        EXPECT_EQ(three_digits(low == "any" ? -far : figure(XMI, low)), three_digits(clamped(XMI, cell, -1)));
        EXPECT_EQ(three_digits(low == "any" ? far : figure(XMI, high)), three_digits(clamped(XMI, cell, 1)));
    }
}

TEST(Documents, TheReadmeShowsTheFirstExampleAsItIs) {
    const std::string example = text_of("examples/first_model.c");
    // Needed because an empty string is found in any text, and a missing example would pass.
    ASSERT_FALSE(example.empty());
    EXPECT_NE(text_of("README.md").find(example), std::string::npos);
}

}  // namespace
}  // namespace xolner::test

/*
 * Checks the text made from single fields and from mixed values, including overflow, rounding and
 * values that are not finite. Most expected strings are exact to the blank; a random test reads
 * the text back and measures its error.
 */
#include "messages/number_format.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>

namespace xolner {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

TEST(NumberFormat, FieldsHaveTheirFormAndWidth) {
    // A value too wide for its field becomes stars, but a zero before the point is given up first,
    // so -0.5 fits four characters as -.50. A three-digit exponent drops the E. Rounding can
    // change the form: 999.6 would round to 1000 at three digits, so it is printed as 9.996E+02.
    const std::pair<Field, std::string> cases[] = {
        {I(5, -12), "  -12"},
        {I(3, 1000), "***"},
        {L(3, true), "  T"},
        {A(4, "XSOLVE"), "XSOL"},
        {A(4, "UM"), "UM  "},
        {F(8, 2, 3.14159), "    3.14"},
        {F(4, 2, 123.0), "****"},
        {F(4, 2, -0.5), "-.50"},
        {F(9, 0, 2500.0), "    2500."},
        {F(5, 1, -0.0), "  0.0"},
        {E(10, 2, 1e100), "  1.00+100"},
        {E(10, 2, -1e-100), " -1.00-100"},
        {E(10, 2, 9.999e99), "  1.00+100"},
        {E(8, 1, 0.0), " 0.0E+00"},
        {E(7, 1, -2.0), "*******"},
        {E(10, 2, not_a_number), "       NaN"},
        {F(10, 2, -infinity), " -Infinity"},
        {G(7, 1, infinity), "*******"},
        // The general form switches on the rounded value.
        {G(10, 3, 0.09994), " 9.994E-02"},
        {G(10, 3, 0.09996), " 0.100    "},
        {G(10, 3, 0.9996), "  1.00    "},
        {G(10, 3, 999.4), "  999.    "},
        {G(10, 3, 999.6), " 9.996E+02"},
        {G(10, 3, 0.0), "  0.00    "},
    };
    for (const auto& [field, text] : cases) EXPECT_EQ(format_text(field), text);
}

TEST(NumberFormat, ShortFormsHaveNoBlanks) {
    // The smallest int has no positive counterpart, so negating it as an int would overflow.
    EXPECT_EQ(Xoitxt(std::numeric_limits<int>::min()), "-2147483648");
    EXPECT_EQ(Xogtxt(1.5e-3, 18, 8), "1.50000000E-03");
    EXPECT_EQ(Xogtxt(123.456, 18, 8), "123.45600");
    EXPECT_EQ(Xogtxt(-2.5e120, 18, 8), "-2.50000000+120");
    EXPECT_EQ(Xogtxt(5.0, 8, 1), "5.");
    EXPECT_EQ(Xogtxt(1234.0, 8, 1), "1.2E+03");
}

TEST(NumberFormat, BareValuesAreSetApart) {
    // Neighbours are set apart by one blank, and the blanks already around c= are not doubled.
    EXPECT_EQ(format_text("a=", 1, "b=", 0.25, " c= ", true, -3), "a= 1 b= 0.25 c= T -3");
}

TEST(NumberFormat, GeneralFormReadsBackToItsLastDigit) {
    std::mt19937 random(7);
    // Exponents in this range keep the E in the text, which from_chars needs.
    std::uniform_real_distribution exponent(-12.0, 12.0);
    for (int k = 0; k < 2000; ++k) {
        const double value = (k % 2 ? 1 : -1) * std::pow(10.0, exponent(random));
        const std::string text = Xogtxt(value, 18, 8);
        double read = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), read);
        // This is the unit of the eighth significant digit: 1e-5 for 123.456. Rounding may miss by
        // half of it, and 0.5001 leaves room for the check's own arithmetic.
        const double last_digit = std::pow(10.0, std::floor(std::log10(std::abs(value))) - 7);
        ASSERT_NEAR(read, value, 0.5001 * last_digit) << text;
    }
}

}  // namespace
}  // namespace xolner

/*
 * Checks the exported functions at their edges: which words the setters write, what they refuse,
 * how far the text functions write, and what becomes of an exception thrown in a callback. The
 * range test spoils vectors of its own, while the tests of refusals and exceptions start from a
 * Bare_Caller. Where nothing may change, the whole vector is compared with an earlier copy, so
 * that a stray write to another word is found too.
 */
#include <gmock/gmock.h>

#include <climits>
#include <cmath>
#include <stdexcept>

#include "bare_caller.hpp"

namespace xolner::test {
namespace {

using Words = std::vector<int>;

// A copy, which later calls on the vector leave alone.
Words words_of(const int* control) {
    return {control, control + XOI_CONTROL_WORDS};
}

/// Callers may fill the control vector by hand, so the words are checked by number.
TEST(Exports, IntegerSettersKeepTheirWordDefaultAndRange) {
    const struct {
        // Words are numbered from 1, so word 11 is control[10].
        decltype(&XOIDEF_BASE) setter;
        int word, initial, least, most;
    } settings[] = {
        {XOIDEF_NUMVAR, 11, -1, 1, INT_MAX},
        {XOIDEF_NUMCON, 12, -1, 1, INT_MAX},
        {XOIDEF_NUMNZ, 13, -1, 1, INT_MAX},
        {XOIDEF_NUMNLNZ, 14, -1, 0, INT_MAX},
        {XOIDEF_OPTDIR, 15, 0, -1, 1},
        {XOIDEF_BASE, 18, -1, 0, 1},
        {XOIDEF_ITLIM, 19, 1'000'000, 0, INT_MAX},
        {XOIDEF_ERRLIM, 20, 0, 0, INT_MAX},
        {XOIDEF_INISTAT, 21, 0, 0, 2},
        {XOIDEF_FVINCLIN, 22, 0, 0, 1},
        {XOIDEF_FVFORALL, 23, 0, 0, 1},
        {XOIDEF_DEBUGFV, 24, 0, -1, INT_MAX},
        {XOIDEF_MAXSUP, 25, 500, -1, INT_MAX},
        {XOIDEF_SQUARE, 26, 0, 0, 2},
        {XOIDEF_EMPTYROW, 27, 1, 0, 1},
        {XOIDEF_EMPTYCOL, 28, 1, 0, 1},
        {XOIDEF_NUM2D, 29, -1, 0, INT_MAX},
        {XOIDEF_DEBUG2D, 30, 0, -1, INT_MAX},
        {XOIDEF_DISCONT, 31, 0, 0, 1},
        {XOIDEF_STDOUT, 32, 0, 0, 1},
        {XOIDEF_CLEARM, 34, 0, 0, 1},
        {XOIDEF_NDUAL, 35, 0, 0, INT_MAX},
    };
    for (const auto& [setter, word, initial, least, most] : settings) {
        SCOPED_TRACE(word);
        // Filled with a number that is no mark, so the first call must be refused for the missing
        // marks and not for its value, which is out of range too.
        Words control(XOIDEF_SIZE(), 12345);
        // The setter is captured by a copy of its own because C++17 lambdas cannot capture a
        // structured binding.
        const auto set = [&, setter = setter](int value) { return setter(control.data(), &value); };
        EXPECT_EQ(set(least - 1), XOI_NOT_INITIALIZED);
        XOIDEF_INI(control.data());
        Words expected = control;
        EXPECT_EQ(control[word - 1], initial);
        EXPECT_EQ(set(least - 1), XOI_OUT_OF_RANGE);
        // INT_MAX + 1 would overflow, so a setting without an upper limit gets a second value from
        // below its range.
        EXPECT_EQ(set(most == INT_MAX ? INT_MIN : most + 1), XOI_OUT_OF_RANGE);
        EXPECT_EQ(control, expected);
        for (const int value : {least, most}) {
            EXPECT_EQ(set(value), XOI_OK);
            expected[word - 1] = value;
            EXPECT_EQ(control, expected);
        }
    }
}

TEST(Exports, RefusedValuesAndWrongMarksChangeNothing) {
    Bare_Caller caller;
    const Words before = words_of(caller.control);
    for (const auto setter : {XOIDEF_RESLIM, XOIDEF_WORKSPACE, XOIDEF_WORKFACTOR, XOIDEF_ZERONOISE}) {
        // NaN compares false with everything, so a plain test for less than zero would let it
        // through.
        for (const double value : {-1.0, std::nan("")}) EXPECT_EQ(caller.set(setter, value), XOI_OUT_OF_RANGE);
    }
    EXPECT_EQ(caller.set(XOIDEF_WORKFACTOR, 0.0), XOI_OUT_OF_RANGE);
    EXPECT_EQ(caller.set(XOIDEF_OBJVAR, -1), XOI_OUT_OF_RANGE);
    double area[2];
    const int negative = -1;
    EXPECT_EQ(XOIDEF_WORKMEM(caller.control, area, &negative), XOI_OUT_OF_RANGE);

    // One altered mark must stop setters, getters and the solve alike. Taking the one off again
    // restores the vector, and the comparison then shows that no refused call wrote to it.
    ++caller.control[77];
    EXPECT_EQ(XOIDEF_MESSAGE(caller.control, nullptr), XOI_NOT_INITIALIZED);
    EXPECT_EQ(XOIGET_MAXUSED(caller.control), XOI_NOT_INITIALIZED);
    EXPECT_EQ(caller.solve(), XOI_NOT_INITIALIZED);
    --caller.control[77];
    EXPECT_EQ(words_of(caller.control), before);
    EXPECT_EQ(caller.calls, 0);
}

TEST(Exports, IdentificationStaysInsideItsBuffers) {
    std::string date(42, '.'), version(42, '.'), product(42, '.'), key(42, '.');
    // A room of 5 cuts the text short. With 42 it is padded with blanks to 40, 22 characters and
    // 18 blanks, so the last two dots stay. Rooms of 0 and -1 write nothing.
    XOSRCID(date.data(), 5, version.data(), 42, product.data(), 0, key.data(), -1);
    EXPECT_EQ(date, "_VORK" + std::string(37, '.'));
    EXPECT_EQ(version, "_VORK_XOL_SRC_VER_311C" + std::string(18, ' ') + "..");
    EXPECT_EQ(product + key, std::string(84, '.'));

    float number = 0;
    XOI_VERSION(&number, key.data(), 0);
    // Writes from the second place on, so the dots on both sides show that the first call wrote
    // nothing and that this one adds neither blank nor zero.
    XOI_VERSION(&number, key.data() + 1, 5);
    EXPECT_EQ(number, 3.11f);
    EXPECT_EQ(key.substr(0, 3), ".C.");
}

TEST(Exports, NoExceptionLeaves) {
    Bare_Caller caller;
    // The return type is spelled out because a body that just throws would give void, which does
    // not fit the callback.
    XOIDEF_OPTFILE(caller.control, [](int*, void*, char*, int) -> int { throw std::runtime_error("from the caller"); });
    double minimum = 0, estimate = 0;
    EXPECT_EQ(XOI_MEMEST(caller.control, &minimum, &estimate), XOI_ERROR_SYSTEM);
    EXPECT_EQ(caller.solve(), XOI_ERROR_SYSTEM);
}

}  // namespace
}  // namespace xolner::test

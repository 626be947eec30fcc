/*
 * Pins the figures that XOI_MEMEST makes from the sizes and options in a control vector, and the
 * codes it returns when it cannot make them. Estimator puts larger sizes into a Bare_Caller, and
 * least runs the estimate and keeps its code and both figures. The fields result and estimate
 * therefore belong to the latest call of least, which has to come first. No model is solved, but
 * the callbacks for the options still run, so the call counter and the planned failure of the base
 * class work here too.
 */
#include <gtest/gtest.h>

#include "bare_caller.hpp"
#include "control/option_readers.hpp"
#include "interface/control_vector.hpp"

namespace xolner::test {
namespace {

int XOI_CALL unused_hessian(const double*, const double*, int*, int*, double*, int*, const int*, const int*, int*,
                            const int*, void*) {
    return 1;
}

struct Estimator : Bare_Caller {
    // The base class has already initialized the vector and set its own small sizes, which are
    // replaced here. Its read_matrix still describes two variables, so an Estimator is meant for
    // estimates and not for solve.
    explicit Estimator(const std::optional<std::string>& text = std::nullopt) : Bare_Caller(text) {
        set_sizes(100, 80, 400);
    }

    void set_sizes(int n, int m, int nz) {
        set(XOIDEF_NUMVAR, n);
        set(XOIDEF_NUMCON, m);
        set(XOIDEF_NUMNZ, nz);
        set(XOIDEF_NUMNLNZ, 50);
    }
    double least() {
        result = XOI_MEMEST(control, &minimum, &estimate);
        return minimum;
    }

    int result = -1;
    // Not -1 at first, so a -1 found later was written by XOI_MEMEST.
    double minimum = 0, estimate = 0;
};

constexpr double plain_minimum = 20112.00005;
constexpr double minimum_without_superbasics = 16232.00005;

TEST(MemoryEstimate, KnownFigures) {
    Estimator caller;
    EXPECT_NEAR(caller.least(), plain_minimum, 1e-5);
    EXPECT_NEAR(caller.estimate, 28156.80006, 1e-5);
    XOIDEF_2DLAGR(caller.control, unused_hessian);
    EXPECT_NEAR(caller.least(), plain_minimum + 1000, 1e-5);
    // Replaces the 1000 counted while NUM2D was unset by 14, twice the 7 given.
    caller.set(XOIDEF_NUM2D, 7);
    EXPECT_NEAR(caller.least(), plain_minimum + 14, 1e-5);
    caller.set_sizes(10, 10, 30);
    caller.set(XOIDEF_SQUARE, 2);
    EXPECT_EQ(caller.least(), 2000);
    EXPECT_NEAR(caller.estimate, 2696.4, 1e-9);
}

TEST(MemoryEstimate, DualOptionCountsAsALargerModel) {
    Estimator dual, larger;
    XOIDEF_DUALBND(dual.control, [](double*, double*, int*, const int*, void*) { return 1; });
    dual.set(XOIDEF_NDUAL, 5);
    // With NDUAL at 5, the model of 100, 80 and 400 counts as one with 6 more variables, 11 more
    // rows and 23 more nonzeros.
    larger.set_sizes(106, 91, 423);
    EXPECT_EQ(dual.least(), larger.least());
}

TEST(MemoryEstimate, ReadsTheOptionsThatMatter) {
    using namespace std::string_literals;
    // The first text needs the s suffix, or the string would end at its zero byte. Lines with a
    // bad value, an unknown start or no value leave the plain figure. An rvhess of 20 adds 2000,
    // and -5 still adds 100 instead of taking some away.
    const std::pair<std::string, double> files[] = {
        {"INPUT\n\0\nset lfnsup 10"s, minimum_without_superbasics},
        {"lfnsup -1000000", minimum_without_superbasics},
        {"lfnsup abc\nstep lfnsup 10\nlfnsup", plain_minimum},
        {"dohess on\nrvhess 2.00000000e+01", plain_minimum + 2000},
        {"dohess on\nrvhess -5", plain_minimum + 100},
    };
    for (const auto& [text, minimum] : files) EXPECT_NEAR(Estimator(text).least(), minimum, 1e-5) << text;

    Estimator caller("lfnsup 10");
    caller.options = {{" lfnsup", 500}, {"unknown", 0}};
    // The option callback now never runs out, so the estimate has to stop by itself: one call for
    // the file and forty for options. The 500 offered there overrides the 10 from the file.
    caller.repeat_options = true;
    EXPECT_NEAR(caller.least(), plain_minimum, 1e-5);
    EXPECT_EQ(caller.calls, 1 + 2 * 20);
}

TEST(MemoryEstimate, FailuresGiveNoFigures) {
    // The first callback is the one for the options file, the second the first request for an
    // option.
    for (const int call : {1, 2}) {
        Estimator caller;
        caller.failing_call = call;
        EXPECT_EQ(caller.least(), -1);
        EXPECT_EQ(caller.estimate, -1);
        EXPECT_EQ(caller.result, call == 1 ? XOI_ESTIMATE_OPTFILE_FAILED : XOI_ESTIMATE_OPTION_FAILED);
    }
}

// A solve ends at once without these; it would not use an estimate made from part of the file.
TEST(MemoryEstimate, RefusesWhatTheSolveRefuses) {
    Estimator unset_nonlinear_count;
    // Written directly, because the setter accepts no value below 0.
    field::NUMNLNZ.write(unset_nonlinear_count.control, not_set);
    // "INPUT" and its line end take 6 bytes, so the text is one byte over the limit.
    Estimator long_file("INPUT\n" + std::string(most_options_file_bytes - 5, 'x'));
    const std::pair<Estimator*, int> cases[] = {{&unset_nonlinear_count, XOI_ESTIMATE_NO_SIZES},
                                                {&long_file, XOI_ESTIMATE_OPTFILE_FAILED}};
    for (const auto& [caller, result] : cases) {
        EXPECT_EQ(caller->least(), -1);
        EXPECT_EQ(caller->estimate, -1);
        EXPECT_EQ(caller->result, result);
    }
}

// The callback slots of such a vector cannot be trusted, so none of them may be called.
TEST(MemoryEstimate, RefusesAVectorThatWasNeverInitialized) {
    // The first and the last word, each spoiled alone in a fresh vector.
    for (const int mark : {0, XOI_CONTROL_WORDS - 1}) {
        Estimator caller;
        caller.control[mark] = -1;
        EXPECT_EQ(caller.least(), -1);
        EXPECT_EQ(caller.estimate, -1);
        EXPECT_EQ(caller.result, XOI_NOT_INITIALIZED);
        EXPECT_EQ(caller.calls, 0);
    }
}

}  // namespace
}  // namespace xolner::test

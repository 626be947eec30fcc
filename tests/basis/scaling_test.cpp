/*
 * Tests the scaling of model, point and derivative data under each of three scaling methods. A
 * small model with coefficients far apart in size is loaded, its state is filled by hand, and
 * Xoscal is called for a refactorization or a rescaling. The results are converted back to the
 * caller's units with the factors in CSCL and compared exactly, and the factors themselves are
 * checked for their form, size and repeatability.
 */
#include "basis/scaling.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support/loaded_model.hpp"

namespace xolner::test {
namespace {

/// A badly scaled model in quasi-Newton mode: its slacks are basic, variables 1 and 2 superbasic, variable 3 fixed and
/// row 2 relaxed.
class Scaling : public testing::TestWithParam<int>, public Loaded_Model {
protected:
    Scaling() : Loaded_Model(badly_scaled()) {
        XMI.LMSCAL = GetParam();
        XMI.LJPHAS = Phase::feasible;
        XMI.LMSMOD = Mode::quasi_newton;
        XMI.LBINVR = Reason::refactorize;
        XMI.LSRGOD = XMI.LSNOHS = false;
        XMI.LKNSUP = XMI.LJRAGE = 2;
        for (Real_Vector* vector : {&XMI.AMAT, &XMI.RHES}) {
            if (!vector->defined()) Xordef(XMI, *vector, 20);
        }
        Xordef(XMI, XMI.LW, XMI.LJNCOL);
        for (int k = 1; k <= 3; ++k) {
            XMI.RNTO(k) = XMI.RGFR(k) = k;
            XMI.IFSL(k) = k == 2;
            XMI.OMIN(k) = XMI.XMIN(3 + k);
            XMI.OMAX(k) = XMI.XMAX(3 + k);
            // The values are nonzero and differ from element to element, so an array that is left
            // out of the conversion, or converted with the wrong factor, shows up in the
            // comparison.
            XMI.RGRA(k) = XMI.RGLD(k) = XMI.DIR(k) = XMI.RHES(k) = XMI.UM(k) = XMI.GRES(k) = 0.3 * k;
        }
    }

    static Model badly_scaled() {
        Model model;
        const Formula x = model.add_variable(10.0, 3e3, 1e5);
        const Formula y = model.add_variable(0.0, 70.0);
        const Formula z = model.add_variable(500.0, 500.0, 500.0);
        model.add_row(1e-3 * x + 40.0 * y * y + z <= 1e6);
        model.add_row(1e-4 * x - 300.0 * y >= 7.0);
        model.minimize(2e-2 * x + 900.0 * y);
        return model;
    }

    /// Everything that is held in scaled units, in the caller's.
    std::vector<double> unscaled_state() const {
        std::vector<double> state;
        const auto bound = [this](double value, int j) {
            // An infinite bound is a mark, not a quantity, so it carries no unit and must come
            // through unchanged.
            const bool infinite = std::abs(value) == XMI.RTMAXV || std::abs(value) == XMI.RVINFI;
            return infinite ? value : value * XMI.CSCL(j);
        };
        for (int j = 1; j <= XMI.LJNCOL; ++j) {
            state.insert(state.end(), {XMI.XSOL(j) * XMI.CSCL(j), bound(XMI.XMIN(j), j), bound(XMI.XMAX(j), j)});
        }
        for (int row = 1; row <= XMI.LJNROW; ++row) {
            const int slack = XMI.LJNSTR + row;
            state.insert(state.end(), {bound(XMI.OMIN(row), slack), bound(XMI.OMAX(row), slack),
                                       XMI.GRES(row) * XMI.CSCL(slack), XMI.UM(row) / XMI.CSCL(slack)});
            for (int p = XMI.STLR(row); p < XMI.STLR(row + 1); ++p) {
                // A held element is the caller's times its column factor over its row factor. With
                // 2048 and 32768, the coefficient 0.02 is held as 0.00125, and 16 times that is
                // 0.02 again.
                const double unit = XMI.CSCL(slack) / XMI.CSCL(XMI.RCNU(p));
                // The Jacobian is held both by rows and by columns, and the two copies have to be
                // scaled alike.
                state.insert(state.end(), {XMI.RJAC(p) * unit, XMI.JACE(XMI.LJNR(p)) * unit});
            }
        }
        for (int j = 1; j <= 2; ++j) state.insert(state.end(), {XMI.RGRA(j) / XMI.CSCL(j), XMI.RGLD(j) / XMI.CSCL(j)});
        // The packed triangle holds the elements (1,1), (1,2) and (2,2) of the factor, and each
        // takes the factor of its column; hence the third is divided by CSCL(2).
        state.insert(state.end(), {XMI.RHES(1) / XMI.CSCL(1), XMI.RHES(2) / XMI.CSCL(2), XMI.RHES(3) / XMI.CSCL(2)});
        return state;
    }
};

TEST_P(Scaling, ChangesNoDigitOfTheModelOrThePoint) {
    const std::vector<double> before = unscaled_state();
    for (const Reason reason : {Reason::refactorize, Reason::rescale}) {
        XMI.LBINVR = reason;
        XMI.LOSCAL = reason == Reason::rescale ? 3 : 0;
        Xoscal(XMI);
        ASSERT_FALSE(XMI.failed()) << log().text();

        // Exact equality can be asked for because multiplying or dividing by a power of two only
        // shifts the exponent.
        EXPECT_EQ(unscaled_state(), before);
        for (const double factor : XMI.CSCL.view()) {
            // Holds only for powers of two: 2048 has the logarithm 11 and comes back, whereas 3
            // would come back as 4.
            EXPECT_EQ(factor, std::exp2(std::round(std::log2(factor))));
            EXPECT_TRUE(factor >= XMI.RTMINS && factor <= XMI.RTMAXS);
        }
        EXPECT_EQ(XMI.CSCL(3), 1.0);
        // The slack of row 2 keeps the factor 1 through the refactorization and gets another only
        // when a rescaling is asked for.
        EXPECT_EQ(XMI.CSCL(5) == 1.0, reason != Reason::rescale);
        EXPECT_EQ(XMI.RVSOBJ, XMI.CSCL(XMI.LJOBJC));
        EXPECT_FALSE(XMI.OSCL.defined());
    }
}

TEST_P(Scaling, BringsTheLargestElementsTowardsOne) {
    XMI.LBINVR = Reason::rescale;
    Xoscal(XMI);
    // The range ends before column 3, which belongs to the fixed variable and is not scaled.
    for (int k = 1; k < XMI.STCL(3); ++k) EXPECT_LT(std::abs(XMI.JACE(k)), GetParam() == 0 ? 20.0 : 2.0);
    if (GetParam() > 0) {
        // The factor is the largest power of two not above the size: 3000 lies between 2048 and
        // 4096, and 63000 between 32768 and 65536. The scaled sizes are then about 1.46 and 1.92.
        EXPECT_EQ(XMI.CSCL(1), 2048.0);
        EXPECT_EQ(XMI.CSCL(6), 32768.0);  // the objective, whose largest term is 63000
    }
}

TEST_P(Scaling, FindsTheSameFactorsAgainAtTheSamePoint) {
    const auto rescale = [this] {
        XMI.LBINVR = Reason::rescale;
        Xoscal(XMI);
        return std::vector<double>(XMI.CSCL.data(), XMI.CSCL.data() + XMI.LJNCOL);
    };
    // The second call starts from data already scaled by the first, so it must allow for the
    // factors in force to arrive at the same ones.
    const std::vector<double> first = rescale();
    EXPECT_EQ(rescale(), first);
}

// A fixed variable keeps its value even where a single bound would be no bound. Its factor is 1 from the first scaling
// on, but the conversion must keep it fixed whatever the factor, as at the value 1e30 under the factor 4 here.
TEST_P(Scaling, KeepsAFixedVariableFixedWhateverItsValue) {
    for (const double value : {XMI.RVINFI, -XMI.RVINFI, XMI.RTMAXV, -XMI.RTMAXV}) {
        SCOPED_TRACE(value);
        // Under the factor 4 the held value stands for four times as much, so it must be 4 * value
        // once the factor has returned to 1.
        XMI.CSCL(3) = 4.0;
        XMI.XSOL(3) = XMI.XMIN(3) = XMI.XMAX(3) = value;
        XMI.LBINVR = Reason::rescale;
        Xoscal(XMI);
        ASSERT_FALSE(XMI.failed()) << log().text();
        EXPECT_EQ(XMI.CSCL(3), 1.0);
        EXPECT_EQ(XMI.XSOL(3), 4.0 * value);
        EXPECT_EQ(XMI.XMIN(3), XMI.XSOL(3));
        EXPECT_EQ(XMI.XMAX(3), XMI.XSOL(3));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, Scaling, testing::Values(0, 1, 2));

}  // namespace
}  // namespace xolner::test

/*
 * Checks the model reports against a tiny hand-filled model whose expected figures can be worked
 * out by hand: each test starts from a fresh fixture, changes a few fields and reads what a report
 * returns or logs.
 */
#include "model/model_reports.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_record.hpp"

namespace xolner::test {
namespace {

/// Three rows and two columns; both columns and the slack of row 3 are basic.
class ModelReports : public testing::Test, public Test_Record {
protected:
    ModelReports() {
        XMI.LJNSTR = 2;
        XMI.LJNROW = 3;
        XMI.LJNCOL = 5;
        XMI.Linear_Model = true;
        XMI.LJPHAS = Phase::feasible;
        // Row, column and value of each entry: row 1 reads 2 x1 - 4 x2 plus its slack, column 3.
        define(XMI.RNUM, {1, 2, 3, 1, 2, 3, 1, 2, 3});
        define(XMI.CNUM, {1, 1, 1, 2, 2, 2, 3, 4, 5});
        define(XMI.JACE, {2.0, 1.0, 1.0, -4.0, 1.0, 1.0, 1.0, 1.0, 1.0});
        define(XMI.RNTO, {2, 3, 1});
        define(XMI.CBTO, {2, 5, 1});
        define(XMI.BASC, {2, 2, 0, 0, 2});
        define(XMI.GRES, {-3.0, 9.0, 3.0});
        define(XMI.GRSL, {-0.5, 0.25, 0.0});
        define(XMI.UM, {2.0, 1.0, 1.0});
        for (Real_Vector* vector : {&XMI.XSOL, &XMI.X1, &XMI.X2, &XMI.CSCL}) define(*vector, std::vector(5, 1.0));
        define(XMI.XMIN, std::vector(5, 0.0));
        define(XMI.XMAX, std::vector(5, 1.25));
    }
};

TEST_F(ModelReports, TheWorstRowsAreAmongThoseLeftByThePresolve) {
    // Leaves out the first position of RNTO, which is row 2, so its residual of 9 does not count.
    XMI.LKPPTR = 1;
    const Largest_Residuals worst = Xomxrs(XMI);
    EXPECT_EQ(worst.residual_row, 3);  // a tie with row 1, which comes later
    EXPECT_EQ(worst.error_row, 1);
    // The 3 of row 1 times its 2 in UM; row 3 gets only 3 times 1.
    EXPECT_EQ(worst.error, 6.0);

    // Comparisons with NaN are false, so no row is picked and there is none to describe.
    XMI.GRES.fill(NAN);
    XMI.LONEWT = 4;
    Xoresr(XMI, "Current", 0.0);
    EXPECT_TRUE(log().contains(" in row     0"));
    EXPECT_FALSE(log().contains("Information about row"));
}

TEST_F(ModelReports, ARowShowsTheChangeThatItsStepsShouldMake) {
    // The steps are 0.5, which its bound cuts to 0.25, and -0.25.
    Xorwif(XMI, 1, Row_Step::by_row);
    // Row 1 changes by 2 * 0.5 - 4 * -0.25 = 2, or with the cut step by 2 * 0.25 + 1 = 1.5.
    EXPECT_TRUE(log().contains("Expected change=    2.00000000E+00 Projected=    1.50000000E+00")) << log().text();

    // The slack is nonbasic, so its entry of the tangent does not count.
    Xorwit(XMI, 1, 1.0);
    // 2 * 1 - 4 * 1 = -2; counting the slack would give -1.
    EXPECT_TRUE(log().contains("Expected change from tangent=   -2.00000000E+00")) << log().text();
}

TEST_F(ModelReports, EverySizeFallsIntoAClass) {
    XMI.RTMINJ = 1e-5;
    // The second pair of figures counts only entries in columns marked here: of the six sizes, the
    // three in column 1.
    define(XMI.LW, {1, 0, 1, 1, 1});
    const double sizes[] = {0.0, 1.5e-5, -5e-5, 1e-4, INFINITY, NAN};
    Xojdst(XMI, {sizes, 6});

    EXPECT_TRUE(log().contains(" 0.0E+00  0.0E+00     1  16.7      1  33.3")) << log().text();
    EXPECT_TRUE(log().contains(" 0.0E+00  1.0E-05     1  16.7      1  33.3"));
    EXPECT_TRUE(log().contains(" 1.0E-05  1.0E-04     2  33.3      1  33.3"));
    // Infinity and NaN both land in this last class, so the counts still add up to six.
    EXPECT_TRUE(log().contains(" 1.0E+12  1.0E+13     2  33.3      0   0.0"));
    EXPECT_TRUE(log().contains(" Distribution of maximum Jacobian in each column:"));
    EXPECT_EQ(elements_of(XMI.CSCL), std::vector(5, 1.0));
}

}  // namespace
}  // namespace xolner::test

// The three ways in which bounds limit a step: along a curve, during the Newton iterations, and over breakpoints.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "control/cell_defaults.hpp"
#include "optimizer/breakpoint_step.hpp"
#include "optimizer/curved_step_limit.hpp"
#include "optimizer/newton_bounds.hpp"
#include "support/test_record.hpp"

namespace xolner::test {
namespace {

/// Variables 1 to m are basic, each in the row and position of its own number. They start at 0, between -1 and 1.
class Basic_Variables : public Test_Record {
public:
    explicit Basic_Variables(int m) : Test_Record(2000) {
        set_defaults(XMI);
        XMI.LJNSTR = XMI.LJNROW = XMI.LJNCOL = XMI.LKNSOL = m;
        // This limit from the superbasic variables lies so far out that it decides no step until a
        // test lowers RVTHMA.
        XMI.RVTHMA = 1e10;
        for (Real_Vector* vector : {&XMI.XSOL, &XMI.X1, &XMI.X2, &XMI.GRES}) define(*vector, std::vector(m, 0.0));
        define(XMI.XMIN, std::vector(m, -1.0));
        define(XMI.XMAX, std::vector(m, 1.0));
        define(XMI.CLMX, std::vector(m, 1e-9));
        define(XMI.BASC, std::vector(m, status::basic));
        for (Integer_Vector* vector : {&XMI.CBTO, &XMI.RNTO, &XMI.ROTN, &XMI.RWCL, &XMI.HLP1}) {
            define(*vector, std::vector(m, 0));
            // With these identity maps a column number also serves as row and position, so the
            // tests can index with whatever number a routine reports.
            for (int k = 1; k <= m; ++k) (*vector)(k) = k;
        }
    }
};

// The engine keeps its default seed and its output is scaled by hand, because the standard fixes
// the numbers of mt19937 but not those of the library's distributions. So every run sees the same
// trials, and the counts that the tests demand at their ends are repeatable.
class Random {
public:
    double between(double low, double high) { return low + (high - low) * (engine_() / 4294967296.0); }
    // Both ends can be drawn: one_of(-1, 1) takes the remainder by 3, which is 0 to 2, and adds it
    // to -1.
    int one_of(int low, int high) { return low + static_cast<int>(engine_() % (high - low + 1)); }

private:
    std::mt19937 engine_;
};

// The move of one variable as a function of the step. It is 0 at step 0, where Basic_Variables
// starts every variable, and its derivative there is `slope`.
struct Path {
    double slope, curvature;
    double operator()(double step) const { return (slope + curvature * step) * step; }
};

/// Puts the points of `paths` into the record, with the trial at step 1 and the next one proposed at step 3.
void sample_paths(Xolner_Model_Information& XMI, const std::vector<Path>& paths, Path_Data data) {
    // With three points, X1, X2 and XSOL hold the path at steps 0.4, 0 and 1. With origin and
    // tangent, X1 holds the path at step 0, and X2 holds its slope there instead of a point.
    const bool three_points = data == Path_Data::three_points;
    XMI.RVTHE1 = three_points ? 0.4 : 0.0;
    XMI.RVTHE3 = 1.0;
    XMI.RVTHNW = 3.0;
    // These are the differences of the three steps 0.4, 0 and 1, and their product: 0.4 - 0, 0 -
    // 1, 1 - 0.4, and 0.4 * -1 * 0.6 = -0.24. They fit the three-point data only.
    XMI.RVTD12 = 0.4;
    XMI.RVTD23 = -1.0;
    XMI.RVTD31 = 0.6;
    XMI.RVTDPR = -0.24;
    for (int j = 1; const Path& path : paths) {
        XMI.XSOL(j) = path(1.0);
        XMI.X1(j) = path(XMI.RVTHE1);
        XMI.X2(j++) = three_points ? 0.0 : path.slope;
    }
}

TEST(CurvedStepLimit, AgreesWithBisectionOnMonotonePaths) {
    Random random;
    int limited = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const Path_Data data = trial % 2 ? Path_Data::three_points : Path_Data::origin_and_tangent;
        const double bound = trial % 4 < 2 ? 1.0 : 100.0;  // slopes below and above 1
        std::vector<Path> paths;
        Basic_Variables record(3);
        auto& XMI = record.XMI;
        for (int j = 1; j <= 3; ++j) {
            // The curvature is at least -0.15 times the slope, so up to step 3.03 the derivative
            // keeps at least 1 - 2 * 0.15 * 3.03 = 0.09 of its first value and no path turns. At
            // step 1 a path has used at most 0.45 * 1.5 = 0.675 of its bound, so the bisection can
            // start from there as a point inside.
            const double slope = bound * random.between(-0.45, 0.45);
            paths.push_back({slope, slope * random.between(-0.15, 0.5)});
        }
        XMI.XMIN.fill(-bound);
        XMI.XMAX.fill(bound);
        sample_paths(XMI, paths, data);
        Xomxst(XMI, data);

        double inside = 1.0;
        // The limit is sought up to 1% beyond the proposed step of 3. If no path meets its bound
        // by then, the bisection closes in on 3.03 itself, and Xomxst must return that with no
        // critical variable. A bound met at 3.02 does name one, although RVTHNW stays at 3.
        double outside = 3.03;
        for (int halving = 0; halving < 50; ++halving) {
            const double step = (inside + outside) / 2;
            const bool within = std::ranges::all_of(paths, [&](Path path) { return std::abs(path(step)) <= bound; });
            (within ? inside : outside) = step;
        }
        ASSERT_NEAR(XMI.RVTHMX, inside, 1e-7) << "trial " << trial;
        EXPECT_EQ(XMI.RVTHNW, std::min(3.0, XMI.RVTHMX));
        ASSERT_EQ(XMI.LJCLCR != 0, inside < 3.0299);
        if (XMI.LJCLCR == 0) continue;
        ++limited;
        EXPECT_EQ(XMI.LJINCR, XMI.LJCLCR);
        EXPECT_NEAR(paths[XMI.LJCLCR - 1](XMI.RVTHMX), XMI.RVBDCR, 1e-9);
    }
    // Both outcomes have to be frequent among the 200 trials, or one side of the comparison would
    // pass almost untested.
    EXPECT_GT(limited, 50);
    EXPECT_LT(limited, 190);
}

// For sign 1 the path falls to about -0.506 at step 1.125, short of the bound at -1, then climbs
// and meets +1 at about step 3.07. The critical bound is therefore on the side away from which the
// tangent at the origin points.
TEST(CurvedStepLimit, FindsTheBoundBehindAPathThatTurns) {
    for (const double sign : {1.0, -1.0}) {
        Basic_Variables record(1);
        auto& XMI = record.XMI;
        sample_paths(XMI, {{-0.9 * sign, 0.4 * sign}}, Path_Data::origin_and_tangent);
        // This must follow sample_paths, which sets 3: the search would then end at 3.03, just
        // before the bound is met.
        XMI.RVTHNW = 8.0;
        Xomxst(XMI, Path_Data::origin_and_tangent);
        EXPECT_NEAR(XMI.RVTHMX, (0.9 + std::sqrt(0.81 + 1.6)) / 0.8, 1e-12);
        EXPECT_EQ(XMI.RVBDCR, sign);
    }
}

TEST(CurvedStepLimit, TakesOverTheSuperbasicLimitExactly) {
    Basic_Variables record(1);
    auto& XMI = record.XMI;
    sample_paths(XMI, {{0.4, 0.0}}, Path_Data::origin_and_tangent);  // at its bound at step 2.5
    XMI.RVTHMA = 2.0;
    XMI.LJCLSB = 7;
    XMI.RVBDSB = 5.0;
    Xomxst(XMI, Path_Data::origin_and_tangent);
    // The superbasic limit of 2 comes before the basic one of 2.5, so step, column and bound are
    // passed on unchanged, hence the exact comparison. LJINCR is 0 because the critical variable
    // has no position in the basis.
    EXPECT_EQ(std::tuple(XMI.RVTHNW, XMI.RVTHMX, XMI.LJCLCR, XMI.LJINCR, XMI.RVBDCR), std::tuple(2.0, 2.0, 7, 0, 5.0));
}

TEST(NewtonBounds, ABlockedStepIsScaledToTheFirstBound) {
    struct Case {
        std::vector<double> corrected;
        int column;
        double factor;
        bool raised;
    };
    // From 0, a corrected value v meets its bound at 1/|v| of the step, and the smallest ratio
    // wins: 1/1.25 = 0.8 comes before 1/1.1. For 0.9 the ratio 1.11 exceeds the largest
    // lengthening of 1.1, so nothing blocks. For 4.0 the ratio 0.25 is raised to the floor of
    // 0.66, which LSSTLN reports.
    const Case cases[] = {
        {{1.1, -1.25, 0.5}, 2, 0.8, false},
        {{0.5, 0.95, 0.0}, 2, 1 / 0.95, false},  // a near bound lengthens the step
        {{0.5, 0.9, 0.0}, 0, 1.1, false},
        {{4.0, 0.0, 0.0}, 1, 0.66, true},
    };
    for (const Case& expected : cases) {
        Basic_Variables record(3);
        auto& XMI = record.XMI;
        XMI.RVTHE3 = XMI.RVTHMX = 1.0;
        // The correction is subtracted from XSOL, which is 0 here, so the negated values arrive
        // there as written in the case, even those beyond a bound.
        for (int j = 1; j <= 3; ++j) XMI.GRES(j) = -expected.corrected[j - 1];
        const Blocking_Variable blocking = Xonwta(XMI);
        EXPECT_EQ(elements_of(XMI.XSOL), expected.corrected);
        EXPECT_EQ(blocking.column, expected.column);
        EXPECT_NEAR(blocking.Thetaf, expected.factor, 1e-7);
        EXPECT_EQ(XMI.LSSTLN, expected.raised);
        EXPECT_EQ(XMI.RVTHMX > 1.0, expected.column == 0);
    }
}

TEST(StepLimits, ASlackHeadingForASideWithoutABoundIsNeverPutOnIt) {
    // The critical superbasic, variable 4, blocks at step 2: on a finite bound it is taken over. As a slack that heads
    // for a side of its row without a bound, it has met only the range of the variables there, and it must not be taken
    // over, or the trial point would hold the slack at the true infinity. The objective still reaches its infinity.
    struct Case {
        const char* name;
        bool infinite;
        bool objective;
        bool taken;
    };
    const Case cases[] = {
        {"a finite bound", false, false, true},
        {"a side without a bound", true, false, false},
        {"the objective", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto superbasic_variable = [&c](Basic_Variables& record, double side) {
            auto& XMI = record.XMI;
            // Only variables 1 to 3 remain basic, which leaves variable 4 free to play the
            // superbasic.
            XMI.LJNROW = XMI.LKNSOL = 3;
            XMI.LJPHAS = Phase::feasible;
            XMI.BASC(4) = status::nonbasic;
            XMI.LJCLSB = 4;
            XMI.RVBDSB = side * (c.infinite ? XMI.RVINFI : 5.0);
            if (c.objective) {
                XMI.RPSOBJ = 1.0;
                XMI.LJOBJC = 4;
            }
        };
        {
            Basic_Variables record(4);
            auto& XMI = record.XMI;
            superbasic_variable(record, 1.0);
            sample_paths(XMI, {{0.0, 0.0}, {0.4, 0.0}, {0.0, 0.0}}, Path_Data::origin_and_tangent);  // 2 at 2.5
            XMI.RVTHMA = 2.0;
            Xomxst(XMI, Path_Data::origin_and_tangent);
            // If variable 4 is passed over, the next limit counts: variable 2 moves at slope 0.4
            // and meets its bound of 1 at step 2.5.
            EXPECT_EQ(XMI.LJCLCR, c.taken ? 4 : 2);
            EXPECT_EQ(XMI.RVBDCR, c.taken ? XMI.RVBDSB : 1.0);
            EXPECT_NEAR(XMI.RVTHMX, c.taken ? 2.0 : 2.5, 1e-12);
        }
        {
            Basic_Variables record(4);
            auto& XMI = record.XMI;
            superbasic_variable(record, -1.0);
            XMI.RVTHE3 = XMI.RVTHMX = 1.0;
            // The superbasic limit lies below the trial step of 1, and with GRES at 0 no basic
            // variable moves. So either variable 4 blocks or nothing does, and then RVBDCR keeps
            // its 0.
            XMI.RVTHMA = 0.5;
            const Blocking_Variable blocking = Xonwta(XMI);
            EXPECT_EQ(blocking.column, c.taken ? 4 : 0);
            EXPECT_EQ(XMI.RVBDCR, c.taken ? XMI.RVBDSB : 0.0);
        }
    }
}

TEST(NewtonBounds, SmallViolationsAreProjectedAndTheLargerMoveWinsATie) {
    Basic_Variables record(4);
    auto& XMI = record.XMI;
    XMI.CLMX.fill(0.25);
    bool linear = false;
    // The correction takes variable 1 to 1.25, beyond its bound by just the tolerance of 0.25, so
    // it is put back on the bound and does not block.
    XMI.GRES(1) = -1.25;
    EXPECT_EQ(Xonwtb(XMI, /*corrected=*/false, linear).column, 0);
    EXPECT_EQ(XMI.XSOL(1), 1.0);
    EXPECT_FALSE(linear);

    // All three cross their widened bounds half way.
    XMI.XSOL(2) = 2.5;
    // Against bounds widened to 1.25, variable 2 goes from 0 to 2.5, variable 3 from 0.25 to -2.75
    // and variable 4 from 0 to -2.5. Each crosses at 0.5, and variable 3 wins with its move of 3.
    XMI.X1(3) = 0.25;
    XMI.XSOL(3) = -2.75;
    XMI.XSOL(4) = -2.5;
    const Blocking_Variable blocking = Xonwtb(XMI, /*corrected=*/true, linear);
    EXPECT_EQ(std::tuple(blocking.column, blocking.Thetaf, XMI.RVBDCR, linear), std::tuple(3, 0.5, -1.0, true));
    // GRES(1) still holds -1.25, so this also shows that a point passed as corrected is not
    // corrected again.
    EXPECT_EQ(XMI.XSOL(1), 1.0);
}

/// A dense linear system with its Newton direction. Small integers make ties, zero residuals and held variables common.
class Linear_System : public Basic_Variables {
public:
    static constexpr int m = 7;

    explicit Linear_System(Random& random) : Basic_Variables(m) {
        std::vector<int> starts{1}, rows;
        for (int j = 1; j <= m; ++j) {
            XMI.XSOL(j) = random.one_of(-4, 4) / 4.0;
            direction_.push_back(XMI.X2(j) = random.one_of(-4, 4) / 2.0);
            for (int row = 1; row <= m; ++row) {
                matrix_.push_back(row == j ? 3 : random.one_of(-1, 1));
                rows.push_back(row);
                // The residual is minus the matrix times the direction, so the full step would
                // bring every row to zero if no variable stopped at a bound.
                XMI.GRES(row) -= matrix_.back() * XMI.X2(j);
            }
            starts.push_back(j * m + 1);
        }
        define(XMI.STCL, starts);
        define(XMI.RNUM, rows);
        define(XMI.JACE, matrix_);
        // This comes last because merit reads XSOL, GRES, the matrix and the direction. All
        // variables start within their bounds, so it is simply the sum of the absolute residuals.
        XMI.RVGLCM = merit(0.0);
    }

    // The value is not cut at the bounds, so the test can see whether a variable has reached or
    // passed one; merit does the cutting itself.
    double value(int j, double step) const { return XMI.XSOL(j) + step * direction_[j - 1]; }

    double merit(double step) const {
        double sum = 0.0;
        for (int row = 1; row <= m; ++row) {
            double residual = XMI.GRES(row);
            for (int j = 1; j <= m; ++j) {
                residual += matrix_[(j - 1) * m + row - 1] * (std::clamp(value(j, step), -1.0, 1.0) - XMI.XSOL(j));
            }
            sum += std::abs(residual);
        }
        return sum;
    }
    // Relative to the merit at the start, the slope is -1 as long as no variable has stopped at a
    // bound, since all residuals then shrink in proportion to 1 - step.
    double relative_slope(double step) const { return (merit(step + 1e-7) - merit(step)) / 1e-7 / XMI.RVGLCM; }

private:
    std::vector<double> matrix_, direction_;
};

TEST(BreakpointStep, GoesAsFarAsTheSampledMeritFalls) {
    Random random;
    int zero_steps = 0;
    int partial_steps = 0;
    int full_steps = 0;
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        Linear_System system(random);
        auto& XMI = system.XMI;
        Xomxs1(XMI);
        ASSERT_EQ(system.log().text(), "");
        ASSERT_FALSE(XMI.THEC.defined());

        const double step = XMI.RVTHMX;
        ++(step == 0.0 ? zero_steps : step < 1.0 ? partial_steps : full_steps);
        if (step == 0.0) {
            // A step of zero is accepted only where the merit falls at less than a quarter of the
            // full rate. Along a step that is taken, it must keep falling at about 0.05 or more.
            EXPECT_GT(system.relative_slope(0.0), -0.25 - 1e-6);
        }
        // The samples end 1e-6 before the step, so that the forward difference over 1e-7 does not
        // reach across the bend there.
        for (double t = 0.0; t < std::min(step, 0.99) - 1e-6; t += 0.01) ASSERT_LT(system.relative_slope(t), -0.0499);
        if (step == 1.0) {
            EXPECT_EQ(XMI.LJCLCR, 0);
            continue;
        }
        // A residual that starts at zero is taken to be zero still at its first bend, so the model is then not exact.
        if (step > 0.0 && std::ranges::count(elements_of(XMI.GRES), 0.0) == 0) {
            EXPECT_GT(system.relative_slope(step), -0.0501);
            EXPECT_NEAR(XMI.RVEDGL, system.merit(step) - system.merit(0.0), 1e-9);
        }
        ASSERT_NE(XMI.LJCLCR, 0);
        // The bounds are -1 and 1, so a product of at least 1 means that the critical variable is
        // at or past the reported bound, on the same side.
        EXPECT_GE(system.value(XMI.LJCLCR, step) * XMI.RVBDCR, 1.0 - 1e-12);
        EXPECT_GT(XMI.X2(XMI.LJCLCR) * XMI.RVBDCR, 0.0);
    }
    EXPECT_GT(std::min({zero_steps, partial_steps, full_steps}), 0);
}

TEST(BreakpointStep, TakesTheFullStepWithoutNewtonRows) {
    Basic_Variables record(2);
    auto& XMI = record.XMI;
    XMI.LKPPTR = 2;
    XMI.LKNSOL = 0;
    Xomxs1(XMI);
    EXPECT_EQ(XMI.RVTHMX, 1.0);
    EXPECT_EQ(XMI.LJCLCR, 0);
}

}  // namespace
}  // namespace xolner::test

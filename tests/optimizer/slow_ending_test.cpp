#include "optimizer/slow_ending.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "support/test_record.hpp"

namespace xolner::test {
namespace {

// Two superbasics between their bounds, the second with a reduced gradient far above RTREDI: only the relaxed test can
// call the point optimal. The cases follow one slow ending through the check by the reduced gradient, and show that
// the check is made once for each level of the objective, and confirms only after a step along the gradient itself.
TEST(SlowEnding, TheEstimatesWordIsCheckedOnceByAStepAlongTheGradient) {
    constexpr double untried = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Mode mode;
        double tried_at;  // the objective when the gradient was last tried
        double room;      // between the second superbasic and the bound towards which its gradient points
        double step;      // RVTHOP of the last line search
        bool at_bound;    // LSMXST
        bool relaxed;     // the relaxed test's verdict
        Slow_Ending expected;
    };
    const Case cases[] = {
        {"the estimate alone says optimal", Mode::sqp, untried, 1.0, 1.0, false, true, Slow_Ending::try_gradient},
        {"the same in quasi-Newton mode", Mode::quasi_newton, untried, 1.0, 1.0, false, true,
         Slow_Ending::try_gradient},
        {"the variable cannot move", Mode::sqp, untried, 1e-12, 1.0, false, true, Slow_Ending::as_tested},
        {"the relaxed test said no", Mode::sqp, untried, 1.0, 1.0, false, false, Slow_Ending::as_tested},
        {"steepest descent has no estimate", Mode::steepest_descent, untried, 1.0, 1.0, false, true,
         Slow_Ending::as_tested},
        {"the gradient step found nothing", Mode::steepest_descent, 5.0, 1.0, 1e-3, false, false, Slow_Ending::optimal},
        {"the gradient step did not move", Mode::steepest_descent, 5.0, 1.0, 0.0, false, false, Slow_Ending::as_tested},
        {"the gradient step reached a bound", Mode::steepest_descent, 5.0, 1.0, 1e-3, true, false,
         Slow_Ending::as_tested},
        {"the estimate again, at the same level", Mode::sqp, 5.0 + 1e-13, 1.0, 1.0, false, true,
         Slow_Ending::not_optimal},
        {"the estimate again, far below", Mode::sqp, 6.0, 1.0, 1.0, false, true, Slow_Ending::try_gradient},
    };
    for (const Case& test : cases) {
        Test_Record record;
        Xolner_Model_Information& XMI = record.XMI;
        XMI.LSNOHS = false;
        XMI.LKNSUP = 2;
        XMI.RTREDI = 1e-7;
        XMI.RVOBJO = 5.0;
        XMI.RTDFLV = 5e-12;
        XMI.LMSMOD = test.mode;
        XMI.main_loop.gradient_tried_at = test.tried_at;
        XMI.RVTHOP = test.step;
        XMI.LSONWL = true;
        XMI.LSMXST = test.at_bound;
        record.define(XMI.RGFR, {1, 2});
        record.define(XMI.RGRA, {1e-9, -600.0});
        record.define(XMI.XMIN, {0.0, 0.0});
        record.define(XMI.XSOL, {0.5, 1.0 - test.room});
        record.define(XMI.XMAX, {1.0, 1.0});
        record.define(XMI.CLMX, {1e-10, 1e-10});
        EXPECT_EQ(judge_slow_ending(XMI, test.relaxed), test.expected) << test.what;
    }
}

}  // namespace
}  // namespace xolner::test

#include "optimizer/step_budgets.hpp"

#include <gtest/gtest.h>

#include "optimizer/line_search_rating.hpp"

namespace xolner {
namespace {

// A wrong budget never gives a wrong answer, only a slow solve, so no test of a whole solve would notice.
TEST(StepBudgets, FollowTheSuccessOfThePrediction) {
    struct Case {
        double success;
        bool at_bound;
        int refactorizations;
        int slp_budget, sqp_budget, poor_steps;
        double change_limit;
    };
    const Case cases[] = {
        {0.125, false, 0, 10, 10, 2, 2.0 * 0.1f}, {0.125, true, 0, 15, 15, 2, 1.0},  {0.5, false, 0, 15, 15, 2, 1.0},
        {0.5, true, 0, 20, 20, 0, 2.0},           {0.875, false, 0, 23, 25, 0, 4.0}, {1.0, false, 0, 25, 30, 0, 10.0},
        {1.0, false, 3, 10, 12, 0, 2.5},
    };
    for (const Case& step : cases) {
        for (const bool sqp : {false, true}) {
            Xolner_Model_Information XMI;
            XMI.LJPHAS = Phase::feasible;
            XMI.LKNSUP = XMI.LKQPSP = 50;
            XMI.LFSLPI = XMI.LKSLPI = XMI.LFSQPI = XMI.LKSQPI = 20;
            XMI.LKBSLP = XMI.LKBSQP = 1;
            XMI.RVLMDO = 2.0;
            XMI.RVEXDO = -1.0;
            XMI.RVTHOP = 1.0;
            XMI.LSONWL = true;
            XMI.RVOBJO = -step.success;
            XMI.LSMXST = step.at_bound;
            XMI.LKRINV = step.refactorizations;
            if (sqp) {
                update_sqp_budget(XMI);
            } else {
                update_slp_budget(XMI);
            }

            SCOPED_TRACE(testing::Message() << "success " << step.success << ", SQP " << sqp);
            EXPECT_EQ(sqp ? XMI.LFSQPI : XMI.LFSLPI, sqp ? step.sqp_budget : step.slp_budget);
            EXPECT_EQ(sqp ? XMI.LKBSQP : XMI.LKBSLP, step.poor_steps);
            EXPECT_EQ(XMI.RVLMDO, step.change_limit);
        }
    }
}

// A full SLP or SQP step of phase 1 counts as one that ended at a bound, but it reached none: when the sum of
// infeasibilities hardly changes, it counts towards the slow ending as an interior step does, or phase 1 creeps on by
// such steps for ever. A step that did take a variable to its bound is left out of that count.
TEST(StepBudgets, FullStepsOfPhaseOneThatGainNothingEndTheRun) {
    for (const Mode mode : {Mode::slp, Mode::sqp}) {
        for (const bool bound_reached : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (mode == Mode::slp ? "SLP" : "SQP") << ", bound reached " << bound_reached);
            Xolner_Model_Information XMI;
            XMI.LJPHAS = Phase::infeasible;
            XMI.LMSMOD = mode;
            XMI.LKNSUP = XMI.LKQPSP = 1;
            XMI.LFSLPI = XMI.LKSLPI = XMI.LFSQPI = XMI.LKSQPI = 6;
            XMI.RVLMDO = 1e-12;
            XMI.RVEXDO = -1e-13;
            XMI.RTDFLV = 1e-10;
            XMI.RVINFM = 0.33;
            XMI.LFNICR = 12;
            XMI.LFONEW = XMI.LFONEB = 3;
            for (int step = 1; step <= XMI.LFNICR; ++step) {
                XMI.RVTHOP = 2.5;
                XMI.LSONWL = true;
                XMI.LSMXST = bound_reached;
                XMI.RVOBJA = XMI.RVOBJO = 0.33 - 1e-13 * step;
                XMI.RVOBJO -= 1e-13;
                XMI.RVDFLV = XMI.RVOBJA - XMI.RVOBJO;
                if (mode == Mode::slp) {
                    update_slp_budget(XMI);
                } else {
                    update_sqp_budget(XMI);
                }
                EXPECT_TRUE(XMI.LSMXST);
                Xolsev(XMI);
            }
            EXPECT_EQ(XMI.LKNICR, bound_reached ? 0 : XMI.LFNICR);
        }
    }
}

}  // namespace
}  // namespace xolner

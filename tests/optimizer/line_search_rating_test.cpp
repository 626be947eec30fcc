#include "optimizer/line_search_rating.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace xolner {
namespace {

// A step reaches a point whose rows miss by 2.2e-4 under a Newton tolerance of 1e-3, with a value better than any point
// that holds the rows tightly can have. The tightening then takes the point back onto the rows, and from there each
// line search gains a little. The stall count must follow that progress once the tolerance no longer allows the loose
// point's residual, or it climbs to the minimal-tolerance stop while the objective still falls. Where the searches only
// lose, the count still reaches the stop.
TEST(LineSearchRating, ABestValueOfALoosePointStopsCountingOnceTheToleranceIsBelowItsResidual) {
    constexpr int stop = 100;
    for (const Phase phase : {Phase::infeasible, Phase::feasible}) {
        for (const bool gaining : {true, false}) {
            Xolner_Model_Information XMI;
            XMI.LJPHAS = phase;
            XMI.RTNEW = XMI.RTNWMB = 1e-3;
            XMI.RTNWMJ = 4e-10;
            XMI.LFONEW = 1000;
            XMI.RVTHOP = 1.0;
            XMI.RVSLOP = 0.0;
            XMI.LSONWL = true;
            (phase == Phase::feasible ? XMI.RVOBJM : XMI.RVINFM) = 2.0;

            XMI.RVOBJO = 1.0;  // the loose point
            XMI.RVGMAX = 2.2e-4;
            Xolsev(XMI);
            int most = 0;
            for (int search = 1; search <= stop + 10; ++search) {
                XMI.RVOBJO = 1.5 + (gaining ? -1e-9 : 1e-9) * search;  // points that hold the rows
                XMI.RVGMAX = 1e-10;
                Xolsev(XMI);
                most = std::max(most, XMI.LKSTL2);
            }
            SCOPED_TRACE(testing::Message() << "phase " << static_cast<int>(phase) << ", gaining " << gaining);
            if (gaining) {
                EXPECT_LE(most, 10);
                EXPECT_EQ(XMI.LKSTL2, 0);
                EXPECT_EQ(phase == Phase::feasible ? XMI.RVOBJM : XMI.RVINFM, XMI.RVOBJO);
            } else {
                EXPECT_GE(most, stop);
                EXPECT_EQ(XMI.RTNEW, XMI.RTNWMJ);
            }
        }
    }
}

}  // namespace
}  // namespace xolner

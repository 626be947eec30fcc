/*
 * Checks elapsed time and the time limit on a clock set by hand, and the random sequence that
 * follows from a fixed seed.
 */
#include "messages/wall_clock.hpp"

#include <gtest/gtest.h>

#include "messages/random_numbers.hpp"

namespace xolner {
namespace {

int clock_count = 0;

TEST(WallClock, SurvivesAWrapAroundAndIgnoresJitter) {
    Xolner_Model_Information XMI;
    XMI.read_clock = [] { return Clock_Reading{clock_count, 1000, 32'500}; };
    clock_count = 30'000;
    Xoclst(XMI);

    clock_count = 29'995;
    EXPECT_NEAR(Xoclel(XMI), -0.005, 1e-12);
    // The count has wrapped at 32500: 500 - 30000 + 32500 = 3000 ticks, or 3 seconds at 1000 a
    // second.
    clock_count = 500;
    EXPECT_EQ(Xoclel(XMI), 3.0);

    XMI.RVTIME = 3.0;
    // Exactly 3.0 seconds is still within the limit; one more tick is over it.
    EXPECT_FALSE(Xotlim(XMI));
    ++clock_count;
    EXPECT_TRUE(Xotlim(XMI));
}

TEST(RandomNumbers, TheSequenceIsReproducible) {
    Xolner_Model_Information XMI;
    XMI.Random_Seed = 12345;
    for (const int seed : {95'428, 487'013, 1'040'200}) EXPECT_EQ(Xorand(XMI), seed / 1'048'576.0);
}

}  // namespace
}  // namespace xolner

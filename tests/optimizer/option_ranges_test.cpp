/*
 * Runs clamp_options on the loaded hs71 model, first with its options untouched, then with values
 * written straight into XMI, and judges it by the fields it leaves and by the messages in the log.
 */
#include "optimizer/option_ranges.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "support/classic_problems.hpp"
#include "support/loaded_model.hpp"

namespace xolner::test {
namespace {

TEST(OptionRanges, TheDefaultsAreInRange) {
    Loaded_Model loaded(classic_problem("hs71").model);
    clamp_options(loaded.XMI);
    EXPECT_FALSE(loaded.log().contains("out of range")) << loaded.log().text();
}

TEST(OptionRanges, ValuesAreReplacedByTheBoundThatTheyViolate) {
    Loaded_Model loaded(classic_problem("hs71").model);
    auto& XMI = loaded.XMI;
    XMI.LFBLCK = 7;
    XMI.LFILOG = 0;
    XMI.LFILOS = 3;
    XMI.RTPIVA = 1e-5;
    XMI.RTPIVT = 1e-9;
    XMI.RTONED = std::numeric_limits<double>::quiet_NaN();
    clamp_options(XMI);

    EXPECT_EQ(XMI.LFBLCK, 6);
    EXPECT_EQ(XMI.LFILOS, 1);
    EXPECT_EQ(XMI.RTPIVT, 1e-7);
    EXPECT_EQ(XMI.RTONED, 0.05);
    // LFBLCK goes from 7 to 6 without a message, while the changes to LFILOG and RTPIVA are each
    // logged by name.
    EXPECT_FALSE(loaded.log().contains("LFBLCK"));
    EXPECT_TRUE(loaded.log().contains("LFILOG is increased from 0 to 1."));
    EXPECT_TRUE(loaded.log().contains("RTPIVA is decreased from 1.00000000E-05 to 1.00000000E-07."));
}

}  // namespace
}  // namespace xolner::test

#include "basis/update_storage.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace xolner::test {
namespace {

// The search goes a block of entries at a time, so lengths on both sides of a block's size matter, and so do entries
// just outside the line that hold the index being looked for.
TEST(UFile, FindsEachEntryOfALineAndNothingBesideIt) {
    constexpr int outside = 7;  // the index of every slot that is not in the line
    constexpr int first = 3;
    for (const int length : {0, 1, 5, 31, 32, 33, 63, 64, 65, 100}) {
        SCOPED_TRACE(length);
        const int slots = first + length + 2;
        std::vector<int> starts{first};
        std::vector<int> lengths{length};
        std::vector<int> indices(slots, outside);
        std::vector<double> values(slots, 0.0);
        for (int k = 0; k < length; ++k) indices[first - 1 + k] = 100 + k;
        int front = 1;
        const U_File file{View<int>(starts.data(), 1),
                          View<int>(lengths.data(), 1),
                          View<int>(indices.data(), slots),
                          View<double>(values.data(), slots),
                          front,
                          slots,
                          1};

        for (int k = 0; k < length; ++k) EXPECT_EQ(file.find(1, 100 + k), first + k) << "entry " << k;
        EXPECT_EQ(file.find(1, outside), 0);
        EXPECT_EQ(file.find(1, 100 + length), 0);
    }
}

}  // namespace
}  // namespace xolner::test

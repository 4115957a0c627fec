#include "installer/prefix_sums.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

PrefixSums sumsOf(const std::vector<std::size_t>& sizes) {
    PrefixSums sums;
    sums.Replace(0, 0, sizes);
    return sums;
}

// Every offset found from every guess, right or wrong, as from none: empty elements hold nothing,
// an offset at an element's end belongs to the next one, and one past the end to none.
TEST(PrefixSums, FindNearGivesFindsPlaceWhateverTheGuess) {
    const std::vector<std::vector<std::size_t>> cases = {
        {5},
        {3, 0, 4, 1},
        {0, 0, 2},
        {1, 1, 1, 1, 1, 1, 1},
        {7, 0, 0, 9, 2, 0},
    };
    for (const auto& sizes : cases) {
        const PrefixSums sums = sumsOf(sizes);
        std::size_t total = 0;
        for (const std::size_t size : sizes)
            total += size;
        for (std::size_t at = 0; at <= total; ++at) {
            const PrefixSums::Place expected = sums.Find(at);
            for (std::size_t guess = 0; guess <= sizes.size() + 1; ++guess) {
                const PrefixSums::Place near = sums.FindNear(at, guess);
                ASSERT_EQ(near.index, expected.index) << "offset " << at << " guess " << guess;
                ASSERT_EQ(near.offset, expected.offset) << "offset " << at << " guess " << guess;
            }
        }
    }
}

// A guess that was right before a size changed is checked against the new sizes.
TEST(PrefixSums, FindNearFollowsChangedSizes) {
    PrefixSums sums = sumsOf({4, 4, 4});
    ASSERT_EQ(sums.FindNear(5, 1).index, 1u);
    sums.Set(0, 6);
    EXPECT_EQ(sums.FindNear(5, 1).index, 0u);
    EXPECT_EQ(sums.FindNear(5, 1).offset, 5u);
    sums.Replace(0, 1, {});
    EXPECT_EQ(sums.FindNear(5, 1).index, 1u);
    EXPECT_EQ(sums.FindNear(5, 1).offset, 1u);
}

} // namespace

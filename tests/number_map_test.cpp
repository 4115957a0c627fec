#include "installer/number_map.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>

namespace {

// Random inserts and removals against std::map, in key ranges that keep buckets splitting and
// joining: a narrow one where the same numbers come and go, a wide one, and one at the int limits.
TEST(NumberMap, AgreesWithAnOrderedMapThroughRandomChanges) {
    struct Case {
        unsigned seed;
        long long low, high;
        int steps;
        int insertPercent; // the rest are removals
    } cases[] = {
        {1, 0, 300, 20000, 55},
        {2, -1000000, 1000000, 20000, 70},
        {3, INT_MAX - 2000LL, INT_MAX, 20000, 60},
        {4, INT_MIN, INT_MIN + 2000LL, 20000, 60},
        {5, INT_MIN, INT_MAX, 20000, 80},
        {6, 0, 100000, 30000, 90}, // grows large, then the check below empties it
    };
    for (const Case& c : cases) {
        std::mt19937 random(c.seed);
        std::uniform_int_distribution<long long> number(c.low, c.high);
        NumberMap<int> map;
        std::map<int, int> expected;
        for (int step = 0; step < c.steps; ++step) {
            const int n = static_cast<int>(number(random));
            if (static_cast<int>(random() % 100) < c.insertPercent) {
                map[n] += step;
                expected[n] += step;
            } else if (const auto it = expected.lower_bound(n); it != expected.end()) {
                map.Erase(it->first);
                expected.erase(it);
            }
            const int probe = static_cast<int>(number(random));
            const auto above = expected.lower_bound(probe);
            ASSERT_EQ(map.LowestFrom(probe), above == expected.end() ? std::nullopt : std::optional(above->first))
                << "seed " << c.seed << " step " << step;
            const int* found = map.Find(probe);
            const auto exact = expected.find(probe);
            ASSERT_EQ(found != nullptr, exact != expected.end()) << "seed " << c.seed << " step " << step;
            if (found) {
                ASSERT_EQ(*found, exact->second);
            }
            const auto seek = map.AtOrAbove(probe);
            ASSERT_EQ(seek.exact, found != nullptr);
            ASSERT_EQ(seek.value != nullptr, above != expected.end());
            if (seek.value) {
                ASSERT_EQ(*seek.value, above->second) << "seed " << c.seed << " step " << step;
            }
        }
        // Walking up from the bottom meets every number, with its value, and nothing else.
        std::optional<int> at = map.LowestFrom(INT_MIN);
        for (const auto& [n, value] : expected) {
            ASSERT_EQ(at, n) << "seed " << c.seed;
            ASSERT_EQ(*map.Find(n), value);
            at = n == INT_MAX ? std::nullopt : map.LowestFrom(n + 1);
        }
        EXPECT_EQ(at, std::nullopt) << "seed " << c.seed;
        for (const auto& [n, value] : expected)
            map.Erase(n);
        EXPECT_EQ(map.LowestFrom(INT_MIN), std::nullopt) << "seed " << c.seed;
        EXPECT_EQ(map.Find(0), nullptr);
    }
}

// A bucket that shrinks beside a nearly full one takes entries from it rather than joining it,
// whichever side the full one is on; no number may be lost or doubled on the way.
TEST(NumberMap, ShrunkenBucketBesideAFullOneKeepsEveryNumber) {
    for (const bool fullOnTheLeft : {true, false}) {
        NumberMap<int> map;
        std::map<int, int> expected;
        const auto insert = [&](int n) {
            map[n] = n;
            expected[n] = n;
        };
        const auto erase = [&](int n) {
            map.Erase(n);
            expected.erase(n);
        };
        for (int n = 0; n <= 128; ++n)
            insert(n); // one bucket, split into 0..63 and 64..128 by the last insert
        if (fullOnTheLeft) {
            for (int n = -60; n < 0; ++n)
                insert(n);
            for (int n = 128; n > 70; --n)
                erase(n);
        } else {
            for (int n = 129; n < 189; ++n)
                insert(n);
            for (int n = 0; n < 58; ++n)
                erase(n);
        }
        std::optional<int> at = map.LowestFrom(INT_MIN);
        for (const auto& [n, value] : expected) {
            ASSERT_EQ(at, n) << "full on the left " << fullOnTheLeft;
            ASSERT_EQ(*map.Find(n), value);
            at = map.LowestFrom(n + 1);
        }
        EXPECT_EQ(at, std::nullopt);
    }
}

} // namespace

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

} // namespace

/*
 * Checks how a growable array takes on capacity, where it inserts and removes for indices in and
 * out of range, and that it can hold elements that can be moved but not copied. The helpers build
 * an array from a list and copy it into a vector, so that a whole content can be compared at once.
 */
#include "editor/model/growable_array.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<int> contents(const GrowableArray<int>& array) {
    return {array.begin(), array.end()};
}

GrowableArray<int> filled(std::size_t growStep, std::initializer_list<int> values) {
    GrowableArray<int> array(growStep);
    for (int v : values)
        array.append(v);
    return array;
}

// With a step of 20 the 21st element raises the capacity to 40. Fifty at once exceed one step, and
// the capacity becomes exactly 50, not the next multiple, 60.
TEST(GrowableArray, GrowsByItsStepOrToExactlyTheNeededSize) {
    GrowableArray<int> array(20);
    for (int i = 0; i < 20; ++i)
        array.append(i);
    EXPECT_EQ(array.capacity(), 20u);
    array.append(20);
    EXPECT_EQ(array.capacity(), 40u);

    GrowableArray<int> bulk(20);
    const std::vector<int> fifty(50, 7);
    bulk.insert(0, fifty.data(), fifty.size());
    EXPECT_EQ(bulk.capacity(), 50u);
    EXPECT_EQ(bulk.size(), 50u);
}

TEST(GrowableArray, InsertsAtAnIndexAndAppendsBeyondTheEndOrForNegativeIndices) {
    struct Case {
        std::ptrdiff_t index;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, {8, 9, 1, 2, 3}},  {1, {1, 8, 9, 2, 3}},  {3, {1, 2, 3, 8, 9}},
        {10, {1, 2, 3, 8, 9}}, {-1, {1, 2, 3, 8, 9}},
    };
    const int inserted[] = {8, 9};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        GrowableArray<int> array = filled(2, {1, 2, 3});
        // The return value is the index really used, so -1 and 10 both give 3, the old size.
        EXPECT_EQ(array.insert(c.index, inserted, 2),
                  static_cast<std::size_t>(c.index < 0 || c.index > 3 ? 3 : c.index));
        EXPECT_EQ(contents(array), c.expected);
    }
}

TEST(GrowableArray, InsertsValueInitialisedElementsWhenNoneAreGiven) {
    GrowableArray<int> array = filled(20, {1, 2});
    // The arguments are index 1 and count 2, not a value to insert.
    array.insert(1, 2);
    EXPECT_EQ(contents(array), (std::vector<int>{1, 0, 0, 2}));
}

// A negative index ignores the count: -1 with 3 takes away one element.
TEST(GrowableArray, RemovesOnlyTheElementsPresent) {
    struct Case {
        std::ptrdiff_t index;
        std::size_t count;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {3, 5, {1, 2, 3}}, // two below the end: only the last two go
        {0, 2, {3, 4, 5}},
        {-1, 3, {1, 2, 3, 4}},   // a negative index removes the last element
        {5, 1, {1, 2, 3, 4, 5}}, // past the end: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        GrowableArray<int> array = filled(20, {1, 2, 3, 4, 5});
        array.remove(c.index, c.count);
        EXPECT_EQ(contents(array), c.expected);
    }
}

TEST(GrowableArray, HoldsOwnedPointers) {
    GrowableArray<std::unique_ptr<int>> array(20);
    array.append(std::make_unique<int>(1));
    // Shifts the first pointer up and leaves a null one at index 0, to be filled below.
    array.insert(0, 1);
    array[0] = std::make_unique<int>(0);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(*array[0], 0);
    EXPECT_EQ(*array[1], 1);
}

} // namespace

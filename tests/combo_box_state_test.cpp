/*
 * Checks that adding items in bulk gives the same sorted list as adding them singly.
 */
#include "editor/combo_box_state.h"

#include <gtest/gtest.h>

namespace {

TEST(ComboBoxState, AddingManyAtOnceSortsAsAddingOneByOne) {
    const std::vector<std::string> names = {"dach", "Wand", "b", "Dach", "wand", "", "DACH", "a"};
    ComboBoxState oneByOne, atOnce;
    for (const std::string& name : {std::string("Dach"), std::string("c")}) {
        oneByOne.addItem(name);
        atOnce.addItem(name);
    }
    for (const std::string& name : names)
        oneByOne.addItem(name);
    atOnce.addItems(names);
    EXPECT_EQ(atOnce.items(), oneByOne.items());
    // Names that differ only in case stay in the order they were added, and duplicates are kept:
    // the earlier "Dach" precedes "dach", "Dach" and "DACH".
    EXPECT_EQ(atOnce.items(),
              (std::vector<std::string>{"", "a", "b", "c", "Dach", "dach", "Dach", "DACH", "Wand", "wand"}));
    EXPECT_EQ(atOnce.current(), -1);
}

} // namespace

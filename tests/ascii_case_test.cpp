/*
 * Checks that comparing, prefix and suffix tests and lower-casing fold ASCII letters alone, with
 * each compare row also run with its sides swapped.
 */
#include "platform/base/ascii_case.h"

#include <gtest/gtest.h>

namespace {

// Only ASCII letters fold: Windows-1252 letters such as 0xC4/0xE4 stay apart, whatever the locale.
TEST(AsciiCase, FoldsAsciiLettersOnly) {
    struct Case {
        std::string_view a, b;
        int order; // compareIgnoringCase(a, b)
    };
    // The "[" row fixes the direction of folding: '[' is 0x5B, below 'a' (0x61) but above 'A'
    // (0x41), so folding to upper case would give 1.
    const Case cases[] = {
        {"Textur", "TEXTUR", 0}, {"a", "B", -1},  {"[", "a", -1},  {"\xC4", "\xE4", -1},
        {"abc", "ABCD", -1},     {"", "", 0},     {"z", "Y", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(compareIgnoringCase(c.a, c.b), c.order);
        EXPECT_EQ(compareIgnoringCase(c.b, c.a), -c.order);
        EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.order == 0);
    }
    EXPECT_EQ(lowerAscii("Fenster.BMP\xC4"), "fenster.bmp\xC4");
    EXPECT_TRUE(startsWithIgnoringCase("TEXTUR12", "textur"));
    EXPECT_FALSE(startsWithIgnoringCase("Tex", "textur"));
    EXPECT_TRUE(endsWithIgnoringCase("Ruvinda.EXE", ".exe"));
    EXPECT_FALSE(endsWithIgnoringCase("exe", ".exe"));
}

} // namespace

#include "platform/win/codepage.h"

#include <gtest/gtest.h>

TEST(CodePage, KeepsUtf8AndDecodesWindows1252) {
    struct Case {
        std::string held;
        std::string shown;
    } cases[] = {
        {"Haus.body", "Haus.body"},
        {"geöffnet", "geöffnet"}, // already UTF-8
        {"ge\xF6"
         "ffnet",
         "geöffnet"},                   // Windows-1252 ö
        {"\x80 \x9F", "€ Ÿ"},           // the 0x80..0x9F block
        {"\xC3", "Ã"},                  // a lone lead byte is not UTF-8
        {"\xED\xA0\x80", "í\xC2\xA0€"}, // an encoded surrogate is not UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::toUtf8(c.held), c.shown) << c.held;
}

/*
 * Checks that escapeForTerminal leaves line feeds, tabs and well-formed UTF-8 text alone and
 * writes other control characters and malformed bytes as \x with two lowercase hex digits.
 */
#include "platform/base/terminal_text.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalText, EscapesControlsAndBytesThatAreNoText) {
    // Some literals below are split because a hex escape swallows every hex digit after it:
    // "\x07b" would be one character, not a bell and a b. The text with a zero byte needs its
    // length, or it would end at the zero.
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"Die Datei:\n\n/a/Stra\xC3\x9F" "e.txt\tist neuer", "Die Datei:\n\n/a/Stra\xC3\x9F" "e.txt\tist neuer"},
        {"a\x1b]0;weg\x07" "b", "a\\x1b]0;weg\\x07b"},           // retitles the terminal
        {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},                     // clears it
        {"Zeile\rdarueber", "Zeile\\x0ddarueber"},                  // hides what came before
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x7f", "\\x7f"},
        {"\xC2\x9B" "31m", "\\xc2\\x9b31m"},                        // C1 CSI in UTF-8
        {"Modell\xE4", "Modell\\xe4"},                              // Windows-1252, no UTF-8
        {"\xE2\x82\xAC \xF0\x9F\x9A\x82", "\xE2\x82\xAC \xF0\x9F\x9A\x82"},
        {"\xC0\xAF", "\\xc0\\xaf"},                                 // overlong
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},                        // surrogate
        {"\xE2\x82", "\\xe2\\x82"},                                 // cut off
    };
    for (const Case& c : cases)
        EXPECT_EQ(escapeForTerminal(c.text), c.shown) << c.shown;
}

} // namespace

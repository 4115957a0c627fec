/*
 * Reads a hexadecimal number from the front of a text and ignores what follows its digits.
 */
#include "editor/model/text_numbers.h"
#include "platform/base/leading_decimal.h"

#include <algorithm>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string_view skipSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    return text.substr(i);
}

} // namespace

std::optional<std::uint32_t> leadingHex(std::string_view text) {
    text = skipSpace(text);
    // The prefix goes only when a hex digit follows it; "0xg" therefore reads as 0, from its
    // leading zero.
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigit(text[2]) >= 0)
        text.remove_prefix(2);
    if (text.empty() || hexDigit(text[0]) < 0)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            break;
        // Clamping at every digit keeps the 64-bit product from overflowing, and a clamped value
        // stays at the maximum through further digits.
        value = std::min<std::uint64_t>(value * 16 + static_cast<std::uint64_t>(digit), 0xFFFFFFFFu);
    }
    return static_cast<std::uint32_t>(value);
}

/*
 * Reads a leading decimal number in 64 bits and clamps it to 32, ignoring whatever follows the
 * digits.
 */
#include "platform/base/leading_decimal.h"

#include <algorithm>
#include <limits>

std::int32_t leadingDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    text.remove_prefix(i);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // 2147483648, one above the maximum, because the negative range reaches that far.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Clamping at each digit keeps long numbers from overflowing.
        value = std::min(value * 10 + (c - '0'), limit);
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, limit - 1));
}

#pragma once
#include <cstdint>
#include <string_view>

// The C library's white-space test in the C locale.
constexpr bool isCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The leading decimal number as the C library reads it: leading white space, an optional sign,
// digits; 0 without digits. Values beyond the 32-bit range are clamped.
std::int32_t leadingDecimal(std::string_view text);

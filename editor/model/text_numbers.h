#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// Number and comparison rules of the text formats.

// The leading decimal number: leading white space, an optional sign, digits; 0 without digits.
// Values beyond the 32-bit range are clamped.
std::int32_t leadingDecimal(std::string_view text);

// The leading hexadecimal number: leading white space, an optional 0x, hex digits in either case;
// none without digits. Values beyond 32 bits are clamped.
std::optional<std::uint32_t> leadingHex(std::string_view text);

// Comparisons that fold ASCII letters only.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);
int compareIgnoringCase(std::string_view a, std::string_view b);

// The C library's white-space test in the C locale.
constexpr bool isCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// Number rules of the text formats beside platform/base/leading_decimal.h.

// The leading hexadecimal number: leading white space, an optional 0x, hex digits in either case;
// none without digits. Values beyond 32 bits are clamped.
std::optional<std::uint32_t> leadingHex(std::string_view text);

#pragma once
#include "platform/base/byte_reader.h"

#include <cstring>

#include <optional>
#include <string>

// A text in the model's binary files: 32-bit length, then the bytes. A length above 1024 (compared
// unsigned) gives an absent text and consumes only the length. The programs hold texts
// zero-terminated: a zero byte ends it.
constexpr std::uint32_t maxBinaryTextLength = 1024;

inline bool readText(ByteReader& in, std::optional<std::string>& out) {
    std::uint32_t length;
    if (!in.readU32(length))
        return false;
    if (length > maxBinaryTextLength) {
        out.reset();
        return true;
    }
    const char* text = reinterpret_cast<const char*>(in.take(length));
    if (!text)
        return false;
    const void* zero = std::memchr(text, 0, length);
    out.emplace(text, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : length);
    return true;
}

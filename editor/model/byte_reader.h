#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

// Bounds-checked little-endian reads from a file held in memory. A read past the end fails and
// leaves the position where it was.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t remaining() const { return bytes_.size() - position_; }
    std::size_t position() const { return position_; }

    bool readU8(std::uint8_t& out) {
        if (remaining() < 1)
            return false;
        out = bytes_[position_++];
        return true;
    }

    bool readU32(std::uint32_t& out) {
        if (remaining() < 4)
            return false;
        const std::uint8_t* p = bytes_.data() + position_;
        out = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
              static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        position_ += 4;
        return true;
    }

    bool readI32(std::int32_t& out) {
        std::uint32_t word;
        if (!readU32(word))
            return false;
        out = static_cast<std::int32_t>(word);
        return true;
    }

    bool readF32(float& out) {
        std::uint32_t word;
        if (!readU32(word))
            return false;
        std::memcpy(&out, &word, sizeof out);
        return true;
    }

    bool readBytes(void* out, std::size_t count) {
        if (remaining() < count)
            return false;
        std::memcpy(out, bytes_.data() + position_, count);
        position_ += count;
        return true;
    }

    // A text: 32-bit length, then the bytes. A length above 1024 (compared unsigned) gives an absent
    // text and consumes only the length.
    bool readText(std::optional<std::string>& out) {
        std::uint32_t length;
        if (!readU32(length))
            return false;
        if (length > maxTextLength) {
            out.reset();
            return true;
        }
        if (remaining() < length) {
            position_ -= 4;
            return false;
        }
        const char* text = reinterpret_cast<const char*>(bytes_.data() + position_);
        // The programs hold texts zero-terminated: a zero byte ends the text.
        const void* zero = std::memchr(text, 0, length);
        out.emplace(text, zero ? static_cast<const char*>(zero) - text : length);
        position_ += length;
        return true;
    }

    // Whether count records of at least minRecordSize bytes each can still follow; a negative count
    // never can. Checked before anything is allocated for them.
    bool canHold(std::int64_t count, std::size_t minRecordSize) const {
        return count >= 0 && static_cast<std::uint64_t>(count) <= remaining() / minRecordSize;
    }

    static constexpr std::uint32_t maxTextLength = 1024;

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

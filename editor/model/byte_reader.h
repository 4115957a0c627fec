#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Bounds-checked little-endian reads, from bytes in memory or from a file read in pieces as the
// reading goes on. A read past the end fails; the reader is then not used any further.
class ByteReader {
public:
    // Fills into with up to maxBytes that follow; 0 when nothing more comes.
    using Refill = std::function<std::size_t(std::uint8_t* into, std::size_t maxBytes)>;

    explicit ByteReader(std::span<const std::uint8_t> bytes)
        : position_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    // totalSize bytes that refill delivers in pieces.
    ByteReader(std::uint64_t totalSize, Refill refill)
        : notYetRead_(totalSize), refill_(std::move(refill)), buffer_(windowBytes) {
        position_ = end_ = buffer_.data();
    }

    // Bytes left to read, buffered or not.
    std::uint64_t remaining() const { return static_cast<std::uint64_t>(end_ - position_) + notYetRead_; }

    bool readU8(std::uint8_t& out) {
        if (!ensure(1))
            return false;
        out = *position_++;
        return true;
    }

    bool readU32(std::uint32_t& out) {
        if (!ensure(4))
            return false;
        out = u32At(position_);
        position_ += 4;
        return true;
    }

    // The next count bytes (at most maxRecordBytes), valid until the next read; null past the end.
    // For records read field by field with the decoders below.
    const std::uint8_t* take(std::size_t count) {
        if (!ensure(count))
            return nullptr;
        const std::uint8_t* taken = position_;
        position_ += count;
        return taken;
    }

    static std::uint32_t u32At(const std::uint8_t* p) {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    static std::int32_t i32At(const std::uint8_t* p) { return static_cast<std::int32_t>(u32At(p)); }
    static float f32At(const std::uint8_t* p) {
        const std::uint32_t word = u32At(p);
        float value;
        std::memcpy(&value, &word, sizeof value);
        return value;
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

    // At most maxRecordBytes at once.
    bool readBytes(void* out, std::size_t count) {
        if (!ensure(count))
            return false;
        std::memcpy(out, position_, count);
        position_ += count;
        return true;
    }

    // A text: 32-bit length, then the bytes. A length above 1024 (compared unsigned) gives an absent
    // text and consumes only the length. The programs hold texts zero-terminated: a zero byte ends it.
    bool readText(std::optional<std::string>& out) {
        std::uint32_t length;
        if (!readU32(length))
            return false;
        if (length > maxTextLength) {
            out.reset();
            return true;
        }
        if (!ensure(length))
            return false;
        const char* text = reinterpret_cast<const char*>(position_);
        const void* zero = std::memchr(text, 0, length);
        out.emplace(text, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : length);
        position_ += length;
        return true;
    }

    // Whether count records of at least minRecordSize bytes each can still follow; a negative count
    // never can. Checked before anything is allocated for them.
    bool canHold(std::int64_t count, std::size_t minRecordSize) const {
        return count >= 0 && static_cast<std::uint64_t>(count) <= remaining() / minRecordSize;
    }

    static constexpr std::uint32_t maxTextLength = 1024;
    static constexpr std::size_t maxRecordBytes = 4096;

private:
    static constexpr std::size_t windowBytes = 256 * 1024;

    bool ensure(std::size_t count) {
        return static_cast<std::size_t>(end_ - position_) >= count || refillFor(count);
    }

    // Keeps what is buffered and reads on until count bytes are there.
    bool refillFor(std::size_t count) {
        if (!refill_ || count > maxRecordBytes || remaining() < count)
            return false;
        const std::size_t kept = static_cast<std::size_t>(end_ - position_);
        std::memmove(buffer_.data(), position_, kept);
        position_ = buffer_.data();
        end_ = position_ + kept;
        while (static_cast<std::size_t>(end_ - position_) < count) {
            const std::size_t room = buffer_.size() - static_cast<std::size_t>(end_ - buffer_.data());
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(room, notYetRead_));
            std::uint8_t* into = buffer_.data() + (end_ - buffer_.data());
            const std::size_t got = wanted == 0 ? 0 : refill_(into, wanted);
            if (got == 0) { // the file ended early, as when it shrank while being read
                notYetRead_ = 0;
                return false;
            }
            end_ += got;
            notYetRead_ -= got;
        }
        return true;
    }

    const std::uint8_t* position_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    std::uint64_t notYetRead_ = 0;
    Refill refill_;
    std::vector<std::uint8_t> buffer_;
};

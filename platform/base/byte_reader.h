#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

// Bounds-checked little-endian reads, from bytes in memory or from a file read in pieces as the
// reading goes on. A read past the end fails and leaves the position where it was in memory; a
// piecewise reader is not used any further after a failed read.
class ByteReader {
public:
    // Fills into with up to maxBytes that follow; 0 when nothing more comes.
    using Refill = std::function<std::size_t(std::uint8_t* into, std::size_t maxBytes)>;

    explicit ByteReader(std::span<const std::uint8_t> bytes)
        : begin_(bytes.data()), position_(bytes.data()), end_(bytes.data() + bytes.size()),
          totalSize_(bytes.size()) {}
    // totalSize bytes that refill delivers in pieces.
    ByteReader(std::uint64_t totalSize, Refill refill)
        : totalSize_(totalSize), notYetRead_(totalSize), refill_(std::move(refill)), buffer_(windowBytes) {
        position_ = end_ = buffer_.data();
    }

    // Bytes left to read, buffered or not.
    std::uint64_t remaining() const { return static_cast<std::uint64_t>(end_ - position_) + notYetRead_; }
    // Bytes read so far.
    std::uint64_t position() const { return totalSize_ - remaining(); }

    // Moves to an offset from the start; only over bytes in memory.
    bool seek(std::uint64_t offset) {
        if (refill_ || offset > totalSize_)
            return false;
        position_ = begin_ + offset;
        return true;
    }
    bool skip(std::uint64_t count) {
        if (count > remaining())
            return false;
        if (count <= static_cast<std::uint64_t>(end_ - position_)) {
            position_ += count;
            return true;
        }
        while (count > 0) {
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, maxRecordBytes));
            if (!ensure(step))
                return false;
            position_ += step;
            count -= step;
        }
        return true;
    }

    bool readU8(std::uint8_t& out) {
        if (!ensure(1))
            return false;
        out = *position_++;
        return true;
    }
    bool readU16(std::uint16_t& out) {
        if (!ensure(2))
            return false;
        out = u16At(position_);
        position_ += 2;
        return true;
    }
    bool readU32(std::uint32_t& out) {
        if (!ensure(4))
            return false;
        out = u32At(position_);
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

    // Copies the next count bytes (piecewise at most maxRecordBytes at once).
    bool readBytes(void* out, std::size_t count) {
        if (!ensure(count))
            return false;
        std::memcpy(out, position_, count);
        position_ += count;
        return true;
    }
    // A view of the next count bytes, valid until the next read (piecewise at most maxRecordBytes).
    bool readView(std::size_t count, std::span<const std::uint8_t>& view) {
        const std::uint8_t* taken = take(count);
        if (!taken)
            return false;
        view = {taken, count};
        return true;
    }
    // The next count bytes as readView gives them; null past the end. For records read field by
    // field with the decoders below.
    const std::uint8_t* take(std::size_t count) {
        if (!ensure(count))
            return nullptr;
        const std::uint8_t* taken = position_;
        position_ += count;
        return taken;
    }

    static std::uint16_t u16At(const std::uint8_t* p) {
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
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

    // Whether count records of at least minRecordSize bytes each can still follow; a negative count
    // never can. Checked before anything is allocated for them.
    bool canHold(std::int64_t count, std::size_t minRecordSize) const {
        return count >= 0 && static_cast<std::uint64_t>(count) <= remaining() / minRecordSize;
    }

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

    const std::uint8_t* begin_ = nullptr; // bytes in memory only
    const std::uint8_t* position_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    std::uint64_t totalSize_ = 0;
    std::uint64_t notYetRead_ = 0;
    Refill refill_;
    std::vector<std::uint8_t> buffer_;
};

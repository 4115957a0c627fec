#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace d3dx {

// Reads little-endian values from a block in memory; every read past the end fails and leaves the
// position where it was, so a reader checks the result and stops.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }
    std::span<const std::uint8_t> all() const { return bytes_; }

    bool seek(std::size_t position) {
        if (position > bytes_.size())
            return false;
        position_ = position;
        return true;
    }
    bool skip(std::size_t count) {
        if (count > remaining())
            return false;
        position_ += count;
        return true;
    }
    bool u8(std::uint8_t& value) { return read(value, 1); }
    bool u16(std::uint16_t& value) { return read(value, 2); }
    bool u32(std::uint32_t& value) { return read(value, 4); }
    bool i32(std::int32_t& value) {
        std::uint32_t raw = 0;
        if (!u32(raw))
            return false;
        value = static_cast<std::int32_t>(raw);
        return true;
    }
    // A view of the next count bytes.
    bool bytes(std::size_t count, std::span<const std::uint8_t>& view) {
        if (count > remaining())
            return false;
        view = bytes_.subspan(position_, count);
        position_ += count;
        return true;
    }

private:
    template <typename T> bool read(T& value, std::size_t size) {
        if (size > remaining())
            return false;
        std::uint64_t result = 0;
        for (std::size_t i = 0; i < size; ++i)
            result |= static_cast<std::uint64_t>(bytes_[position_ + i]) << (8 * i);
        value = static_cast<T>(result);
        position_ += size;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

} // namespace d3dx

/*
 * Appends values to one growing byte vector, least significant byte first on any host. The calls
 * return the writer, so fields can be chained in file order.
 */
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// Builds little-endian binary files in memory: the sample generator's and the tests' writer.
class LittleEndianWriter {
public:
    LittleEndianWriter() { bytes_.reserve(4096); }

    LittleEndianWriter& u8(std::uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    LittleEndianWriter& u32(std::uint32_t value) {
        // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
        for (int shift = 0; shift < 32; shift += 8)
            bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
        return *this;
    }
    LittleEndianWriter& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    LittleEndianWriter& f32(float value) {
        std::uint32_t word;
        // Copies the bit pattern, where a cast would convert the number: 1.0f becomes 0x3F800000,
        // stored as 00 00 80 3F.
        std::memcpy(&word, &value, sizeof word);
        return u32(word);
    }
    // A text: its 32-bit length, then its bytes.
    LittleEndianWriter& text(std::string_view value) {
        i32(static_cast<std::int32_t>(value.size()));
        return raw(value.data(), value.size());
    }
    LittleEndianWriter& raw(const void* data, std::size_t size) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + size);
        // An empty vector may hand over a null pointer, which memcpy does not accept even for size
        // 0.
        if (size > 0)
            std::memcpy(bytes_.data() + at, data, size);
        return *this;
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

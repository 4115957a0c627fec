#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace d3dx {

// One chunk of a PNG file as it lies in the file.
struct PngChunk {
    std::span<const std::uint8_t> type; // four letters
    std::span<const std::uint8_t> data;
    std::uint32_t storedCrc = 0;

    bool is(const char (&name)[5]) const;
    // A decoder must understand a critical chunk; an ancillary one it may skip.
    bool critical() const { return (type[0] & 0x20) == 0; }
    // The CRC over type and data matches the stored one.
    bool crcHolds() const;
};

// The chunks of a PNG file in order, from the one after the signature; nothing once a chunk does
// not lie wholly inside the file or declares a length PNG does not allow.
class PngChunkReader {
public:
    explicit PngChunkReader(std::span<const std::uint8_t> file) : file_(file) {}
    std::optional<PngChunk> next();

private:
    std::span<const std::uint8_t> file_;
    std::size_t at_ = 8;
};

} // namespace d3dx

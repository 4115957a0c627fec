#pragma once
#include "platform/d3d/d3d_types.h"
#include <cstdint>
#include <optional>
#include <span>

namespace d3dx {

constexpr std::uint32_t kBmpRgb = 0, kBmpRle8 = 1, kBmpRle4 = 2, kBmpBitfields = 3, kBmpAlphaBitfields = 6;

// The parts of a BMP file's headers that decoding needs, checked against each other and the file size.
struct BmpHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0; // absolute
    bool topDown = false;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = kBmpRgb;
    std::uint32_t pixelOffset = 0;
    std::uint32_t paletteOffset = 0;
    std::uint32_t paletteEntries = 0;
    bool coreHeader = false; // 12-byte header: three-byte palette entries
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};

std::optional<BmpHeader> readBmpHeader(std::span<const std::uint8_t> file);
std::uint64_t bmpStoredRowSize(std::uint64_t width, std::uint32_t bitsPerPixel);
// The format a BMP file's pixels are in, as image information reports it.
d3d::Format bmpFormat(const BmpHeader& header);

} // namespace d3dx

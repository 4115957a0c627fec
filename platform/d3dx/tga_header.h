#pragma once
#include "platform/d3d/d3d_types.h"
#include <cstdint>
#include <optional>
#include <span>

namespace d3dx {

// A TGA file's 18-byte header, checked against the file size.
struct TgaHeader {
    std::uint8_t idLength = 0;
    std::uint8_t colourMapType = 0;
    std::uint8_t imageType = 0; // 1, 2, 3 plain; 9, 10, 11 run-length
    std::uint16_t mapFirst = 0, mapLength = 0;
    std::uint8_t mapDepth = 0;
    std::uint16_t width = 0, height = 0;
    std::uint8_t pixelDepth = 0;
    std::uint8_t descriptor = 0;
};

std::optional<TgaHeader> readTgaHeader(std::span<const std::uint8_t> file);
d3d::Format tgaFormat(const TgaHeader& header);
bool tgaHasAlpha(const TgaHeader& header);

} // namespace d3dx

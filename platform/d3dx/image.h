#pragma once
#include "platform/d3d/d3d_types.h"
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace d3dx {

// A decoded picture: rows top first, four bytes per pixel (red, green, blue, alpha).
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    bool hasAlpha = false; // the file carries alpha (else every alpha is 255)
};

// Larger files are not pictures anyone paints with: they are not read.
constexpr std::uint64_t kMostPictureFileBytes = std::uint64_t{1} << 30;
// Largest side a picture may declare; beyond it the picture is refused before anything is allocated.
constexpr std::uint32_t kMaxPictureSide = 16384;
// Deflate cannot expand by more than about 1032 to 1, so a PNG far smaller than its declared pixels
// cannot hold them; such a file is refused before the rows are allocated.
constexpr std::uint64_t kMostPngInflation = 1100;

// The decoders: the picture, or nothing when the bytes are not a readable picture of that kind.
std::optional<Image> decodeBmp(std::span<const std::uint8_t> file);
std::optional<Image> decodePng(std::span<const std::uint8_t> file);
std::optional<Image> decodeJpeg(std::span<const std::uint8_t> file);
std::optional<Image> decodeTga(std::span<const std::uint8_t> file);

} // namespace d3dx

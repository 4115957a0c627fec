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

// Largest side a picture may declare; beyond it the picture is refused before anything is allocated.
constexpr std::uint32_t kMaxPictureSide = 16384;

// The decoders: the picture, or nothing when the bytes are not a readable picture of that kind.
std::optional<Image> decodeBmp(std::span<const std::uint8_t> file);
std::optional<Image> decodePng(std::span<const std::uint8_t> file);
std::optional<Image> decodeJpeg(std::span<const std::uint8_t> file);
std::optional<Image> decodeTga(std::span<const std::uint8_t> file);

} // namespace d3dx

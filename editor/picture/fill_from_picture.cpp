/*
 * Supplies a texture's texels from a decoded picture, one callback per texel.
 */
#include "editor/picture/fill_from_picture.h"
#include "editor/picture/bmp_reader.h"
#include <algorithm>

// Expects 4 bytes per pixel; with too little data the colour keeps its empty value. Row 0 is the
// bottom row while y runs downwards, hence 1 - y: with height 4, y = 0.125 gives 3.5 and so row 3,
// the top.
void fillFromPicture(d3dx::Vector4* colour, const d3dx::Vector2* texelCoordinate, const d3dx::Vector2*,
                     void* data) {
    const auto* picture = static_cast<const Picture*>(data);
    *colour = {};
    if (!picture || picture->width <= 0 || picture->height <= 0 ||
        picture->pixels.size() < std::size_t(picture->width) * std::size_t(picture->height) * 4)
        return;
    // Clamped: a coordinate at the very edge would otherwise name the row past the last.
    const int row =
        std::clamp(static_cast<int>((1 - texelCoordinate->y) * picture->height), 0, picture->height - 1);
    const int column =
        std::clamp(static_cast<int>(texelCoordinate->x * picture->width), 0, picture->width - 1);
    const std::uint8_t* pixel = &picture->pixels[(std::size_t(row) * picture->width + column) * 4];
    constexpr float kScale = 1.0f / 255;
    *colour = {pixel[0] * kScale, pixel[1] * kScale, pixel[2] * kScale, pixel[3] * kScale};
}

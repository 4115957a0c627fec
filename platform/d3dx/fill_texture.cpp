/*
 * Fills each mip level of a texture from a callback that is asked for one colour per texel. Every
 * level is locked, worked through in bands of rows and unlocked; a band is first gathered as RGBA
 * bytes in a buffer shared by all levels, then encoded straight into the locked memory.
 */
#include "platform/d3dx/fill_texture.h"
#include "platform/d3d/texture.h"
#include "platform/d3dx/pixel_codec.h"
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace d3dx {
namespace {

std::uint8_t toByte(float value) {
    // Written as a negated test because NaN fails every comparison and so lands here with zero and
    // the negatives. Values above 1 are capped below, and halves round up: 0.5 gives 127.5 and so
    // 128.
    if (!(value > 0)) // also NaN
        return 0;
    return static_cast<std::uint8_t>(std::lround(std::min(value, 1.0f) * 255));
}

} // namespace

d3d::HRESULT fillTexture(d3d::Texture* texture, Fill2D fill, void* data) {
    if (!texture || !fill)
        return d3d::D3DERR_INVALIDCALL;
    const d3d::Format format = texture->format();
    try {
        // A band of rows at a time, so the texels wait in bytes no longer than their encoding takes;
        // a whole number of block rows per band.
        constexpr std::uint32_t kBandRows = 256;
        std::vector<std::uint8_t> rgba;
        for (std::uint32_t level = 0; level < texture->levelCount(); ++level) {
            const std::uint32_t width = texture->levelWidth(level), height = texture->levelHeight(level);
            const Vector2 size{1.0f / width, 1.0f / height};
            d3d::LockedRect locked;
            if (d3d::failed(texture->lockRect(level, &locked)))
                return d3d::D3DERR_INVALIDCALL;
            auto* bits = static_cast<std::uint8_t*>(locked.bits);
            // Block formats store four texel rows in one pitch, so a band starting at row 256
            // begins at pitch 64. kBandRows must stay a multiple of 4, or a band would start
            // inside a block.
            const std::uint32_t rowsPerPitch = d3d::isBlockCompressed(format) ? 4 : 1;
            for (std::uint32_t first = 0; first < height; first += kBandRows) {
                const std::uint32_t rows = std::min(kBandRows, height - first);
                rgba.resize(std::size_t{width} * rows * 4);
                for (std::uint32_t y = 0; y < rows; ++y)
                    for (std::uint32_t x = 0; x < width; ++x) {
                        // With a width of 4 the centres are at 0.125, 0.375, 0.625 and 0.875. The
                        // row counts from the top of the level, hence first + y.
                        const Vector2 centre{(x + 0.5f) * size.x, (first + y + 0.5f) * size.y};
                        // Made anew for each texel, so a channel the callback leaves alone is 0,
                        // not the previous texel's value.
                        Vector4 colour;
                        fill(&colour, &centre, &size, data);
                        std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
                        p[0] = toByte(colour.x);
                        p[1] = toByte(colour.y);
                        p[2] = toByte(colour.z);
                        p[3] = toByte(colour.w);
                    }
                const std::span<std::uint8_t> out(bits + std::size_t{d3d::rowPitch(format, width)} *
                                                             (first / rowsPerPitch),
                                                  d3d::levelSize(format, width, rows));
                encodeLevel(format, rgba, width, rows, out);
            }
            texture->unlockRect(level);
        }
        return d3d::S_OK;
    } catch (const std::bad_alloc&) {
        return d3d::E_OUTOFMEMORY;
    }
}

} // namespace d3dx

#include "platform/d3dx/fill_texture.h"
#include "platform/d3dx/pixel_codec.h"
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace d3dx {
namespace {

std::uint8_t toByte(float value) {
    if (!(value > 0)) // also NaN
        return 0;
    return static_cast<std::uint8_t>(std::lround(std::min(value, 1.0f) * 255));
}

} // namespace

d3d::HRESULT fillTexture(d3d::Texture* texture, Fill2D fill, void* data) {
    if (!texture || !fill)
        return d3d::D3DERR_INVALIDCALL;
    try {
        std::vector<std::vector<std::uint8_t>> pixels(texture->levelCount());
        for (std::uint32_t level = 0; level < texture->levelCount(); ++level) {
            const std::uint32_t width = texture->levelWidth(level), height = texture->levelHeight(level);
            const Vector2 size{1.0f / width, 1.0f / height};
            std::vector<std::uint8_t>& rgba = pixels[level];
            rgba.resize(std::size_t{width} * height * 4);
            for (std::uint32_t y = 0; y < height; ++y)
                for (std::uint32_t x = 0; x < width; ++x) {
                    const Vector2 centre{(x + 0.5f) * size.x, (y + 0.5f) * size.y};
                    Vector4 colour;
                    fill(&colour, &centre, &size, data);
                    std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
                    p[0] = toByte(colour.x);
                    p[1] = toByte(colour.y);
                    p[2] = toByte(colour.z);
                    p[3] = toByte(colour.w);
                }
        }
        std::vector<LevelToEncode> levels;
        for (std::uint32_t level = 0; level < texture->levelCount(); ++level) {
            d3d::LockedRect locked;
            if (d3d::failed(texture->lockRect(level, &locked))) {
                for (std::uint32_t open = 0; open < level; ++open)
                    texture->unlockRect(open);
                return d3d::D3DERR_INVALIDCALL;
            }
            d3d::SurfaceDesc desc;
            texture->getLevelDesc(level, &desc);
            levels.push_back({pixels[level], desc.width, desc.height,
                              std::span(static_cast<std::uint8_t*>(locked.bits), desc.size)});
        }
        encodeLevels(texture->format(), levels);
        for (std::uint32_t level = 0; level < texture->levelCount(); ++level)
            texture->unlockRect(level);
        return d3d::S_OK;
    } catch (const std::bad_alloc&) {
        return d3d::E_OUTOFMEMORY;
    }
}

} // namespace d3dx

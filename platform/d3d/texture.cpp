/*
 * Keeps a texture's mip levels as byte arrays sized from the format table. create settles the
 * level count and allocates every level up front, so the level list keeps its length afterwards.
 * Writers go through lockRect and unlockRect, which track a lock per level and advance one change
 * count for the whole texture, while levelBytes reads without looking at the locks.
 */
#include "platform/d3d/texture.h"
#include "platform/d3d/format_info.h"
#include <algorithm>
#include <new>

namespace d3d {

bool isBlockCompressed(Format format) {
    const FormatInfo* info = formatInfo(format);
    return info && info->blockBytes != 0;
}

bool isTextureFormat(Format format) {
    const FormatInfo* info = formatInfo(format);
    return info && info->texture;
}

std::uint32_t rowPitch(Format format, std::uint32_t width) {
    const FormatInfo* info = formatInfo(format);
    if (!info)
        return 0;
    // Partial blocks take a whole one: a width of 5 gives (5 + 3) / 4 = 2 blocks per row.
    if (info->blockBytes != 0)
        return std::max(1u, (width + 3) / 4) * info->blockBytes;
    return width * (info->bitsPerPixel / 8);
}

// An unknown format gives 0, because its row pitch is 0.
std::uint32_t levelSize(Format format, std::uint32_t width, std::uint32_t height) {
    const std::uint32_t rows = isBlockCompressed(format) ? std::max(1u, (height + 3) / 4) : height;
    return rowPitch(format, width) * rows;
}

std::uint32_t fullChainLength(std::uint32_t width, std::uint32_t height) {
    std::uint32_t levels = 1;
    // The longer side decides, halved with rounding down: 5x3 goes 5, 2, 1 and has 3 levels.
    for (std::uint32_t side = std::max(width, height); side > 1; side /= 2)
        ++levels;
    return levels;
}

HRESULT Texture::create(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                        Format format, Pool pool, Texture** texture) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
        !isTextureFormat(format))
        return D3DERR_INVALIDCALL;
    const std::uint32_t full = fullChainLength(width, height);
    if (levels == 0 || levels > full)
        levels = full;
    Texture* made = new (std::nothrow) Texture(format, pool, usage);
    if (!made)
        return E_OUTOFMEMORY;
    // Vectors report lack of memory by throwing; it is turned into a result code here, and the
    // caller's pointer stays null.
    try {
        made->levels_.reserve(levels);
        for (std::uint32_t i = 0; i < levels; ++i) {
            // The shorter side reaches 1 first and stays there: level 2 of an 8x2 texture is 2x1,
            // as 2 >> 2 would be 0.
            const std::uint32_t w = std::max(1u, width >> i);
            const std::uint32_t h = std::max(1u, height >> i);
            made->levels_.push_back(Level{w, h, std::vector<std::uint8_t>(levelSize(format, w, h))});
        }
    } catch (const std::bad_alloc&) {
        made->release();
        return E_OUTOFMEMORY;
    }
    *texture = made;
    return S_OK;
}

HRESULT Texture::getLevelDesc(std::uint32_t level, SurfaceDesc* desc) const {
    if (!desc || level >= levels_.size())
        return D3DERR_INVALIDCALL;
    const Level& l = levels_[level];
    *desc =
        SurfaceDesc{format_, pool_, usage_, l.width, l.height, static_cast<std::uint32_t>(l.bytes.size())};
    return S_OK;
}

HRESULT Texture::lockRect(std::uint32_t level, LockedRect* locked) {
    // A level can't be locked twice, but different levels can be locked at the same time.
    if (!locked || level >= levels_.size() || levels_[level].locked)
        return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    l.locked = true;
    *locked = LockedRect{static_cast<int>(rowPitch(format_, l.width)), l.bytes.data()};
    return S_OK;
}

HRESULT Texture::unlockRect(std::uint32_t level) {
    if (level >= levels_.size() || !levels_[level].locked)
        return D3DERR_INVALIDCALL;
    levels_[level].locked = false;
    // Counted at unlock, when the writing is over, and even if nothing was written.
    ++changes_;
    return S_OK;
}

std::span<const std::uint8_t> Texture::levelBytes(std::uint32_t level) const {
    if (level >= levels_.size())
        return {};
    return levels_[level].bytes;
}

std::uint32_t Texture::levelWidth(std::uint32_t level) const {
    return level < levels_.size() ? levels_[level].width : 0;
}

std::uint32_t Texture::levelHeight(std::uint32_t level) const {
    return level < levels_.size() ? levels_[level].height : 0;
}

} // namespace d3d

#pragma once
#include "platform/d3d/d3d_types.h"
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace d3d {

struct SurfaceDesc {
    Format format = D3DFMT_UNKNOWN;
    Pool pool = D3DPOOL_MANAGED;
    std::uint32_t usage = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t size = 0; // bytes of the level
};

struct LockedRect {
    int pitch = 0; // bytes from one row (of pixels, or of 4x4 blocks) to the next
    void* bits = nullptr;
};

// Largest side a texture may have; keeps every level size well inside 32 bits.
constexpr std::uint32_t kMaxTextureSide = 16384;

// The formats a texture can hold in memory.
bool isTextureFormat(Format format);
bool isBlockCompressed(Format format);
// Bytes of one row (of 4x4 blocks for DXT) and of the whole level, for a level of the given size.
std::uint32_t rowPitch(Format format, std::uint32_t width);
std::uint32_t levelSize(Format format, std::uint32_t width, std::uint32_t height);
// The number of levels of a full chain down to 1x1.
std::uint32_t fullChainLength(std::uint32_t width, std::uint32_t height);

// A texture whose levels live in memory in their own format. The preview device uploads it and
// watches changeCount() to know when its copy is stale.
class Texture : public Unknown {
public:
    // levels 0 means the full chain. Fails with D3DERR_INVALIDCALL for a bad size or format and
    // E_OUTOFMEMORY when the levels cannot be allocated.
    static HRESULT create(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                          std::uint32_t usage, Format format, Pool pool, Texture** texture);

    std::uint32_t levelCount() const { return static_cast<std::uint32_t>(levels_.size()); }
    Format format() const { return format_; }
    Pool pool() const { return pool_; }
    HRESULT getLevelDesc(std::uint32_t level, SurfaceDesc* desc) const;

    // Locking gives the level's bytes for writing; unlocking counts as a change.
    HRESULT lockRect(std::uint32_t level, LockedRect* locked);
    HRESULT unlockRect(std::uint32_t level);

    // Read access for uploads and writers; empty for a level that does not exist.
    std::span<const std::uint8_t> levelBytes(std::uint32_t level) const;
    std::uint32_t levelWidth(std::uint32_t level) const;
    std::uint32_t levelHeight(std::uint32_t level) const;

    // Goes up with every unlock.
    std::uint64_t changeCount() const { return changes_; }

private:
    struct Level {
        std::uint32_t width;
        std::uint32_t height;
        std::vector<std::uint8_t> bytes;
        bool locked = false;
    };

    Texture(Format format, Pool pool, std::uint32_t usage) : format_(format), pool_(pool), usage_(usage) {}
    ~Texture() override = default;

    Format format_;
    Pool pool_;
    std::uint32_t usage_;
    std::vector<Level> levels_;
    std::uint64_t changes_ = 0;
};

} // namespace d3d

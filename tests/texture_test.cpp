/*
 * Exercises the texture class through its public calls: the level chain it builds, its lock
 * bookkeeping and the arguments it refuses. A texture comes from a static create call that returns
 * a status and hands the object back through an out pointer. The tests that succeed in creating
 * one give it back with release, whose result is the number of references left. Level data is
 * reached by locking a level, and a change is counted only once that level is unlocked.
 */
#include "platform/d3d/texture.h"
#include <gtest/gtest.h>

namespace {

// Sizes are in bytes, and topPitch is one row of pixels, or one row of 4x4 blocks for DXT formats.
// For DXT5 at 16x4 the levels run 16x4, 8x2, 4x1, 2x1, 1x1, so five; the top is four 16-byte
// blocks in one row, giving pitch 64 and size 64.
struct ChainCase {
    d3d::Format format;
    std::uint32_t width, height;
    std::uint32_t levels;
    std::uint32_t topSize, lastSize, topPitch;
};

TEST(Texture, LevelsFollowTheFormat) {
    const ChainCase cases[] = {
        {d3d::D3DFMT_A8R8G8B8, 8, 2, 4, 64, 4, 32}, {d3d::D3DFMT_R5G6B5, 4, 4, 3, 32, 2, 8},
        {d3d::D3DFMT_DXT1, 8, 8, 4, 32, 8, 16}, // 1x1 and 2x2 levels still take a whole block
        {d3d::D3DFMT_DXT5, 16, 4, 5, 64, 16, 64},   {d3d::D3DFMT_A1R5G5B5, 1, 1, 1, 2, 2, 2},
    };
    for (const ChainCase& c : cases) {
        d3d::Texture* texture = nullptr;
        // A level count of 0 asks for the full chain down to 1x1.
        ASSERT_EQ(d3d::Texture::create(c.width, c.height, 0, 0, c.format, d3d::D3DPOOL_SCRATCH, &texture),
                  d3d::S_OK);
        EXPECT_EQ(texture->levelCount(), c.levels) << c.format;
        d3d::SurfaceDesc desc;
        ASSERT_EQ(texture->getLevelDesc(0, &desc), d3d::S_OK);
        EXPECT_EQ(desc.size, c.topSize);
        ASSERT_EQ(texture->getLevelDesc(c.levels - 1, &desc), d3d::S_OK);
        EXPECT_EQ(desc.width, 1u);
        EXPECT_EQ(desc.height, 1u);
        EXPECT_EQ(desc.size, c.lastSize);
        EXPECT_EQ(texture->getLevelDesc(c.levels, &desc), d3d::D3DERR_INVALIDCALL);
        d3d::LockedRect rect;
        ASSERT_EQ(texture->lockRect(0, &rect), d3d::S_OK);
        EXPECT_EQ(rect.pitch, static_cast<int>(c.topPitch));
        EXPECT_EQ(texture->release(), 0u);
    }
}

TEST(Texture, LockCountsChangesAndRefusesTwice) {
    d3d::Texture* texture = nullptr;
    ASSERT_EQ(d3d::Texture::create(4, 4, 1, 0, d3d::D3DFMT_A8R8G8B8, d3d::D3DPOOL_MANAGED, &texture),
              d3d::S_OK);
    EXPECT_EQ(texture->levelCount(), 1u);
    d3d::LockedRect rect;
    ASSERT_EQ(texture->lockRect(0, &rect), d3d::S_OK);
    EXPECT_EQ(texture->lockRect(0, &rect), d3d::D3DERR_INVALIDCALL);
    static_cast<std::uint8_t*>(rect.bits)[5] = 7;
    // Neither the lock nor the write moves the counter; the unlock below does.
    EXPECT_EQ(texture->changeCount(), 0u);
    ASSERT_EQ(texture->unlockRect(0), d3d::S_OK);
    EXPECT_EQ(texture->changeCount(), 1u);
    EXPECT_EQ(texture->unlockRect(0), d3d::D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->levelBytes(0)[5], 7);
    EXPECT_EQ(texture->addRef(), 2u);
    EXPECT_EQ(texture->release(), 1u);
    EXPECT_EQ(texture->release(), 0u);
}

TEST(Texture, RejectsBadSizesAndFormats) {
    struct Bad {
        std::uint32_t width, height;
        d3d::Format format;
    };
    const Bad cases[] = {{0, 4, d3d::D3DFMT_A8R8G8B8},
                         {4, 0, d3d::D3DFMT_A8R8G8B8},
                         {d3d::kMaxTextureSide + 1, 1, d3d::D3DFMT_A8R8G8B8},
                         {4, 4, d3d::D3DFMT_D24S8},
                         {4, 4, d3d::D3DFMT_UNKNOWN}};
    for (const Bad& c : cases) {
        // A non-null start value lets the check below prove that a refused create clears the out
        // pointer.
        d3d::Texture* texture = reinterpret_cast<d3d::Texture*>(1);
        EXPECT_EQ(d3d::Texture::create(c.width, c.height, 0, 0, c.format, d3d::D3DPOOL_SCRATCH, &texture),
                  d3d::D3DERR_INVALIDCALL);
        EXPECT_EQ(texture, nullptr);
    }
}

} // namespace

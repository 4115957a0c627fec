#include "platform/d3d/block_decompression.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// DXT1 blocks of one colour each: endpoints equal, every index 0.
std::array<std::uint8_t, 8> solidBlock(std::uint16_t rgb565) {
    return {static_cast<std::uint8_t>(rgb565), static_cast<std::uint8_t>(rgb565 >> 8),
            static_cast<std::uint8_t>(rgb565), static_cast<std::uint8_t>(rgb565 >> 8), 0, 0, 0, 0};
}

// Levels whose sides are no multiple of 4: every pixel takes the colour of its own block, the parts
// of the blocks past the edge are dropped, rows go on where they should.
TEST(BlockDecompression, LevelsWithPartialBlocksTakeEachPixelFromItsBlock) {
    struct Case {
        std::uint32_t width, height;
    };
    const std::uint16_t colours[] = {0xF800, 0x07E0, 0x001F, 0xFFFF}; // red, green, blue, white
    const std::uint8_t expected[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (const Case c : {Case{1, 1}, Case{2, 3}, Case{5, 3}, Case{4, 7}, Case{6, 6}, Case{8, 2}}) {
        const std::uint32_t blocksX = (c.width + 3) / 4, blocksY = (c.height + 3) / 4;
        std::vector<std::uint8_t> blocks;
        for (std::uint32_t b = 0; b < blocksX * blocksY; ++b) {
            const auto block = solidBlock(colours[b % 4]);
            blocks.insert(blocks.end(), block.begin(), block.end());
        }
        const std::vector<std::uint8_t> rgba = d3d::decompressBlocks(d3d::D3DFMT_DXT1, blocks, c.width, c.height);
        ASSERT_EQ(rgba.size(), std::size_t{c.width} * c.height * 4);
        for (std::uint32_t y = 0; y < c.height; ++y)
            for (std::uint32_t x = 0; x < c.width; ++x) {
                const std::uint8_t* p = &rgba[(std::size_t{y} * c.width + x) * 4];
                const std::uint8_t* want = expected[(y / 4 * blocksX + x / 4) % 4];
                EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}),
                          (std::array<std::uint8_t, 4>{want[0], want[1], want[2], 255}))
                    << c.width << "x" << c.height << " at " << x << "," << y;
            }
    }
}

} // namespace

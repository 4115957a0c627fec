#include "platform/d3d/block_decompression.h"
#include "platform/d3d/format_info.h"

#include <algorithm>
#include <squish.h>

namespace d3d {

// Block by block on the calling thread: libsquish's whole-image decoder runs an OpenMP team whose
// threads spin and wait for each other on a busy machine, which costs more than the decoding.
std::vector<std::uint8_t> decompressBlocks(Format format, std::span<const std::uint8_t> blocks,
                                           std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    const int flags = formatInfo(format)->squishFlags;
    const std::size_t blockBytes = formatInfo(format)->blockBytes;
    const std::uint8_t* block = blocks.data();
    for (std::uint32_t by = 0; by < height; by += 4)
        for (std::uint32_t bx = 0; bx < width; bx += 4, block += blockBytes) {
            squish::u8 texels[64];
            squish::Decompress(texels, block, flags);
            for (std::uint32_t y = by; y < std::min(height, by + 4); ++y)
                std::copy_n(&texels[((y - by) * 4) * 4], std::min(4u, width - bx) * 4,
                            &rgba[(std::size_t{y} * width + bx) * 4]);
        }
    return rgba;
}

} // namespace d3d

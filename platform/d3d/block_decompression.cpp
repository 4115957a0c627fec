#include "platform/d3d/block_decompression.h"
#include "platform/d3d/format_info.h"

#include <squish.h>

namespace d3d {

std::vector<std::uint8_t> decompressBlocks(Format format, std::span<const std::uint8_t> blocks,
                                           std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    squish::DecompressImage(rgba.data(), static_cast<int>(width), static_cast<int>(height), blocks.data(),
                            formatInfo(format)->squishFlags);
    return rgba;
}

} // namespace d3d

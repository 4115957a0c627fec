#pragma once
#include "platform/d3d/d3d_types.h"

#include <cstdint>
#include <span>
#include <vector>

namespace d3d {

// The one DXT decoder: a level of blocks as four-byte RGBA pixels, rows top first, colour as stored
// (DXT2 and DXT4 stay premultiplied). blocks must hold the whole level.
std::vector<std::uint8_t> decompressBlocks(Format format, std::span<const std::uint8_t> blocks,
                                           std::uint32_t width, std::uint32_t height);

} // namespace d3d

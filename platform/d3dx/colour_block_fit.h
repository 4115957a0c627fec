#pragma once
#include <cstdint>

namespace d3dx {

// The colour half of a DXT block (8 bytes) from 16 RGBA texels (rows first). Only the texels whose
// bit is set in `mask` take part. With transparentBelowHalf (DXT1) a texel with alpha below 128
// decodes transparent and every other one opaque; without, the block decodes as four colours.
void encodeColourBlock(const std::uint8_t* rgba, unsigned mask, bool transparentBelowHalf, std::uint8_t* out);

} // namespace d3dx

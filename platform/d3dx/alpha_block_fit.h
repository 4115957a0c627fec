#pragma once
#include <cstdint>

namespace d3dx {

// The alpha halves of DXT blocks (8 bytes) from 16 RGBA texels (rows first).
// DXT5: endpoints and 3-bit entries for the texels whose bit is set in `mask`, the others ignored.
void encodeAlphaBlockDxt5(const std::uint8_t* rgba, unsigned mask, std::uint8_t* out);
// DXT3: every alpha rounded to four bits.
void encodeAlphaBlockDxt3(const std::uint8_t* rgba, std::uint8_t* out);

} // namespace d3dx

#pragma once
#include "platform/d3dx/block_palette.h"
#include <cstdint>

namespace d3dx {

// Endpoints for a block of one colour: every texel takes palette entry 2 (two thirds of the way
// from c0, or with threeColour the midpoint), whose channels come as near to the colour as the
// 5:6:5 endpoints and the decoder's rounding allow. error is per texel, summed over the channels.
struct SingleColourFit {
    std::uint16_t c0 = 0, c1 = 0;
    int error = 0;
};
SingleColourFit fitSingleColour(const Rgb& colour, bool threeColour);

} // namespace d3dx

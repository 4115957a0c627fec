/*
 * Blends two 5:6:5 endpoints channel by channel after widening them to eight bits; the second
 * third comes from swapping the helper's arguments, and with three colours entry 3 stays zero.
 */
#include "platform/d3dx/block_palette.h"

namespace d3dx {

Rgb expand565(std::uint16_t colour) {
    return {expand5(colour >> 11), expand6(colour >> 5 & 63), expand5(colour & 31)};
}

std::array<Rgb, 4> colourPalette(std::uint16_t c0, std::uint16_t c1, bool threeColour) {
    const Rgb a = expand565(c0), b = expand565(c1);
    std::array<Rgb, 4> palette{a, b, {}, {}};
    for (int c = 0; c < 3; ++c) {
        if (threeColour) {
            palette[2][c] = midpointOf(a[c], b[c]);
        } else {
            palette[2][c] = twoThirdsOf(a[c], b[c]);
            palette[3][c] = twoThirdsOf(b[c], a[c]);
        }
    }
    return palette;
}

} // namespace d3dx

#include "platform/d3dx/single_colour_fit.h"
#include <algorithm>
#include <cstdlib>

namespace d3dx {
namespace {

struct EndpointPair {
    std::uint8_t near = 0, far = 0; // the endpoint the entry lies nearer to, and the other
    std::uint8_t error = 0;         // distance of the entry from the value
};
using ChannelTable = std::array<EndpointPair, 256>;

// For every 8-bit value the endpoint pair whose entry comes nearest; among equally near ones the
// pair closest together, which decoders that round differently still read alike.
ChannelTable buildTable(int bits, bool threeColour) {
    const int top = (1 << bits) - 1;
    std::array<int, 256> spreadOf;
    spreadOf.fill(256);
    ChannelTable reached; // per entry value the closest pair that decodes to it
    for (int near = 0; near <= top; ++near)
        for (int far = 0; far <= top; ++far) {
            const int a = bits == 5 ? expand5(near) : expand6(near), b = bits == 5 ? expand5(far) : expand6(far);
            const int entry = threeColour ? midpointOf(a, b) : twoThirdsOf(a, b);
            if (std::abs(near - far) < spreadOf[entry]) {
                spreadOf[entry] = std::abs(near - far);
                reached[entry] = {static_cast<std::uint8_t>(near), static_cast<std::uint8_t>(far), 0};
            }
        }
    ChannelTable table;
    for (int value = 0; value < 256; ++value)
        for (int distance = 0;; ++distance) {
            const int below = value - distance, above = value + distance;
            const int found = below >= 0 && spreadOf[below] < 256   ? below
                              : above < 256 && spreadOf[above] < 256 ? above
                                                                     : -1;
            if (found >= 0) {
                table[value] = reached[found];
                table[value].error = static_cast<std::uint8_t>(distance);
                break;
            }
        }
    return table;
}

struct Tables {
    ChannelTable fourColour5, fourColour6, threeColour5, threeColour6;
};

const Tables& tables() {
    static const Tables built{buildTable(5, false), buildTable(6, false), buildTable(5, true), buildTable(6, true)};
    return built;
}

} // namespace

SingleColourFit fitSingleColour(const Rgb& colour, bool threeColour) {
    const Tables& t = tables();
    const ChannelTable* channels[3] = {threeColour ? &t.threeColour5 : &t.fourColour5,
                                       threeColour ? &t.threeColour6 : &t.fourColour6,
                                       threeColour ? &t.threeColour5 : &t.fourColour5};
    EndpointPair pairs[3];
    SingleColourFit fit;
    for (int c = 0; c < 3; ++c) {
        pairs[c] = (*channels[c])[colour[c]];
        fit.error += pairs[c].error * pairs[c].error;
    }
    fit.c0 = pack565(pairs[0].near, pairs[1].near, pairs[2].near);
    fit.c1 = pack565(pairs[0].far, pairs[1].far, pairs[2].far);
    return fit;
}

} // namespace d3dx

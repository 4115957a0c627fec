#pragma once
#include <array>
#include <cstdint>

namespace d3dx {

// The colours and alphas a DXT block decodes to, worked out exactly as the DXT decoder
// (platform/d3d/block_decompression) does, so that the encoder measures what readers will see.

using Rgb = std::array<int, 3>;

// Endpoint channels of 5 and 6 bits widened to eight bits by bit replication.
inline int expand5(int value) {
    return value << 3 | value >> 2;
}
inline int expand6(int value) {
    return value << 2 | value >> 4;
}
inline Rgb expand565(std::uint16_t colour) {
    return {expand5(colour >> 11), expand6(colour >> 5 & 63), expand5(colour & 31)};
}
inline std::uint16_t pack565(int r5, int g6, int b5) {
    return static_cast<std::uint16_t>(r5 << 11 | g6 << 5 | b5);
}

// The colours between two endpoint channels, rounded down.
inline int twoThirdsOf(int near, int far) {
    return (2 * near + far) / 3;
}
inline int midpointOf(int a, int b) {
    return (a + b) / 2;
}

// The four colours of a colour block: both endpoints, then the two thirds between them, each
// rounded down; with threeColour the midpoint (rounded down) and transparent black instead.
// Inline: the colour fit makes several a block.
inline std::array<Rgb, 4> colourPalette(std::uint16_t c0, std::uint16_t c1, bool threeColour) {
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

// The eight alphas of a DXT5 block: a0 > a1 gives six values between them in sevenths, otherwise
// four in fifths and then 0 and 255; all rounded down. Inline: the alpha fit makes dozens a block.
inline std::array<int, 8> alphaPalette(int a0, int a1) {
    std::array<int, 8> palette{a0, a1};
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i)
            palette[1 + i] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i <= 4; ++i)
            palette[1 + i] = ((5 - i) * a0 + i * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    return palette;
}

} // namespace d3dx

#include "platform/d3dx/alpha_block_fit.h"
#include "platform/d3dx/block_palette.h"
#include <algorithm>
#include <climits>

namespace d3dx {
namespace {

// How far inwards from the block's extremes the endpoints are searched, per mode: the palette's
// rounding down and the texels between the extremes often favour endpoints a little inside.
constexpr int kReachEightAlphas = 6, kReachSixAlphas = 4;

using Shorts = std::int16_t __attribute__((vector_size(32)));
using UnsignedShorts = std::uint16_t __attribute__((vector_size(32)));
using Words = std::uint32_t __attribute__((vector_size(64)));

// The block's alphas: all, and those other than 0 and 255, which the six-alpha mode has beside.
struct AlphaRange {
    int low = 255, high = 0, lowInside = 255, highInside = 0;
};

// The block of least squared error over the texels in mask: eight alphas between endpoints near
// the extremes (the extremes alone are exact when at most 7 apart), then six alphas between
// endpoints near the extremes of the others. All 16 texels side by side in one vector. Vectors are
// only ever held in variables of this function: functions of another target would take them
// differently.
__attribute__((target_clones("arch=x86-64-v3", "default"))) void
fitAlphaEndpoints(const std::uint8_t (&alphas)[16], unsigned mask, const AlphaRange& range, std::uint8_t* out) {
    Shorts values, taking;
    for (int t = 0; t < 16; ++t) {
        values[t] = alphas[t];
        taking[t] = static_cast<std::int16_t>(mask >> t & 1 ? -1 : 0);
    }
    int best0 = range.high, best1 = range.low;
    std::uint32_t bestError = UINT32_MAX;
    const auto consider = [&](int a0, int a1) __attribute__((always_inline)) {
        const std::array<int, 8> palette = alphaPalette(a0, a1);
        Shorts nearest = Shorts{} + 255;
        for (int entry : palette) {
            Shorts d = values - static_cast<std::int16_t>(entry);
            d = d < 0 ? -d : d;
            nearest = d < nearest ? d : nearest;
        }
        nearest &= taking;
        const UnsignedShorts distance = __builtin_convertvector(nearest, UnsignedShorts);
        Words squares = __builtin_convertvector(distance * distance, Words); // at most 255^2 each
        squares += __builtin_shufflevector(squares, squares, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7);
        squares += __builtin_shufflevector(squares, squares, 4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11);
        squares += __builtin_shufflevector(squares, squares, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
        const std::uint32_t error = squares[0] + squares[1];
        if (error < bestError)
            bestError = error, best0 = a0, best1 = a1;
    };
    const bool inside = range.lowInside <= range.highInside;
    const int low = inside ? range.lowInside : 0, high = inside ? range.highInside : 0;
    // Two alphas beside 0 and 255 are exact with six alphas: tried first, the searches then stop.
    if (inside && (range.low == 0 || range.high == 255))
        consider(low, high);
    for (int a0 = range.high; a0 >= std::max(range.low + 1, range.high - kReachEightAlphas) && bestError; --a0)
        for (int a1 = range.low; a1 <= std::min(a0 - 1, range.low + kReachEightAlphas) && bestError; ++a1)
            consider(a0, a1);
    for (int a0 = low; a0 <= std::min(high, low + kReachSixAlphas) && bestError; ++a0)
        for (int a1 = high; a1 >= std::max(a0, high - kReachSixAlphas) && bestError; --a1)
            consider(a0, a1);

    // Each texel on its nearest entry, the first of equally near ones.
    const std::array<int, 8> palette = alphaPalette(best0, best1);
    Shorts nearest = Shorts{} + 256, index{};
    for (int k = 0; k < 8; ++k) {
        Shorts d = values - static_cast<std::int16_t>(palette[k]);
        d = d < 0 ? -d : d;
        const Shorts closer = d < nearest;
        nearest = closer ? d : nearest;
        index = closer ? Shorts{} + static_cast<std::int16_t>(k) : index;
    }
    index &= taking;
    std::uint64_t indices = 0;
    for (int t = 0; t < 16; ++t)
        indices |= std::uint64_t(index[t]) << (3 * t);
    out[0] = static_cast<std::uint8_t>(best0);
    out[1] = static_cast<std::uint8_t>(best1);
    for (int b = 0; b < 6; ++b)
        out[2 + b] = static_cast<std::uint8_t>(indices >> (8 * b));
}

} // namespace

void encodeAlphaBlockDxt5(const std::uint8_t* rgba, unsigned mask, std::uint8_t* out) {
    std::uint8_t alphas[16];
    AlphaRange range;
    for (int t = 0; t < 16; ++t) {
        alphas[t] = rgba[4 * t + 3];
        if (!(mask >> t & 1))
            continue;
        range.low = std::min<int>(range.low, alphas[t]);
        range.high = std::max<int>(range.high, alphas[t]);
        if (alphas[t] != 0 && alphas[t] != 255) {
            range.lowInside = std::min<int>(range.lowInside, alphas[t]);
            range.highInside = std::max<int>(range.highInside, alphas[t]);
        }
    }
    if (range.high > range.low)
        return fitAlphaEndpoints(alphas, mask, range, out);
    // One alpha: exact with equal endpoints and every texel on the first.
    out[0] = out[1] = static_cast<std::uint8_t>(range.low);
    std::fill_n(out + 2, 6, std::uint8_t{0});
}

void encodeAlphaBlockDxt3(const std::uint8_t* rgba, std::uint8_t* out) {
    for (int t = 0; t < 16; t += 2) {
        const auto quantise = [&](int i) { return (rgba[4 * i + 3] * 15 + 127) / 255; };
        out[t / 2] = static_cast<std::uint8_t>(quantise(t) | quantise(t + 1) << 4);
    }
}

} // namespace d3dx

#include "platform/d3dx/colour_block_fit.h"
#include "platform/d3dx/block_palette.h"
#include "platform/d3dx/grid_lanes.h"
#include "platform/d3dx/partition_search.h"
#include "platform/d3dx/placement_search.h"
#include "platform/d3dx/single_colour_fit.h"
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <optional>
#include <utility>

namespace d3dx {
namespace {

constexpr int kGridTop[3] = {31, 63, 31};
constexpr float kToGrid[3] = {31.f / 255, 63.f / 255, 31.f / 255};

// The distinct colours of the texels that take part, in the order they first appear, with how
// many texels have each. Only the first `count` entries are filled.
struct Colours {
    int count = 0;
    int texels = 0;
    unsigned taking = 0;      // texels with a colour of the block
    unsigned transparent = 0; // texels that decode transparent
    std::array<Rgb, 16> colour;
    std::array<std::array<float, 3>, 16> grid; // the colour in grid units
    std::array<int, 16> weight;
    std::array<unsigned, 16> texelsOf; // the taking texels of each colour, as a mask
};

// The texels of a mask, counted without the popcount instruction the baseline target lacks.
int texelCount(unsigned mask) {
    mask = mask - (mask >> 1 & 0x5555);
    mask = (mask & 0x3333) + (mask >> 2 & 0x3333);
    mask = (mask + (mask >> 4)) & 0x0F0F;
    return static_cast<int>((mask + (mask >> 8)) & 0x1F);
}

// The texels whose words have the top bit set, as a mask; the block's words four to a register.
unsigned topBitMask(const __m128i (&words)[4]) {
    return static_cast<unsigned>(
        _mm_movemask_ps(_mm_castsi128_ps(words[0])) | _mm_movemask_ps(_mm_castsi128_ps(words[1])) << 4 |
        _mm_movemask_ps(_mm_castsi128_ps(words[2])) << 8 | _mm_movemask_ps(_mm_castsi128_ps(words[3])) << 12);
}

Colours gatherColours(const std::uint8_t* rgba, unsigned mask, bool transparentBelowHalf) {
    static_assert(std::endian::native == std::endian::little, "a texel's word holds alpha in its top byte");
    Colours colours;
    // The words with their alpha byte masked off, for comparing colours.
    __m128i texels[4], rgb[4];
    for (int q = 0; q < 4; ++q) {
        texels[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + 16 * q));
        rgb[q] = _mm_and_si128(texels[q], _mm_set1_epi32(0x00FFFFFF));
    }
    // A texel's top bit is its alpha's: set from 128 on.
    const unsigned opaque = transparentBelowHalf ? topBitMask(texels) : 0xFFFF;
    colours.taking = mask & opaque;
    colours.transparent = mask & ~opaque;
    colours.texels = texelCount(colours.taking);
    // All texels of a colour at once, compared side by side: a colour costs the same whether one
    // texel or fifteen have it.
    for (unsigned left = colours.taking; left != 0;) {
        const int first = std::countr_zero(left);
        std::uint32_t word;
        std::memcpy(&word, rgba + 4 * first, 4);
        const __m128i colour = _mm_set1_epi32(static_cast<int>(word & 0x00FFFFFF));
        __m128i equal[4];
        for (int q = 0; q < 4; ++q)
            equal[q] = _mm_cmpeq_epi32(rgb[q], colour);
        const unsigned same = topBitMask(equal) & left;
        const int u = colours.count++;
        colours.texelsOf[u] = same;
        colours.weight[u] = texelCount(same);
        const std::uint8_t* p = rgba + 4 * first;
        colours.colour[u] = {p[0], p[1], p[2]};
        for (int c = 0; c < 3; ++c)
            colours.grid[u][c] = static_cast<float>(p[c]) * kToGrid[c];
        left &= ~same;
    }
    return colours;
}

struct ColourFit {
    std::uint16_t c0 = 0, c1 = 0;
    bool threeColour = false;
    std::array<std::uint8_t, 16> index{}; // palette entry per distinct colour
    int error = INT_MAX;                  // squared error the decoder's palette gives, over the texels
};

// Each colour to its nearest entry of the palette the decoder makes of these endpoints.
ColourFit indexColours(const Colours& colours, std::uint16_t c0, std::uint16_t c1, bool threeColour) {
    const std::array<Rgb, 4> palette = colourPalette(c0, c1, threeColour);
    ColourFit fit{c0, c1, threeColour, {}, 0};
    // The four entries side by side. The distance (a whole number below 2^18) with the entry in its
    // two low bits picks the nearest, the first of equal ones, without a branch; the fourth entry
    // of three colours is transparent and never taken.
    using Entries = float __attribute__((vector_size(16)));
    Entries entry[3];
    for (int c = 0; c < 3; ++c)
        entry[c] = Entries{static_cast<float>(palette[0][c]), static_cast<float>(palette[1][c]),
                           static_cast<float>(palette[2][c]), static_cast<float>(palette[3][c])};
    const Entries entryBits = threeColour ? Entries{0, 1, 2, 1e30f} : Entries{0, 1, 2, 3};
    for (int u = 0; u < colours.count; ++u) {
        Entries distance{};
        for (int c = 0; c < 3; ++c) {
            const Entries d = entry[c] - static_cast<float>(colours.colour[u][c]);
            distance += d * d;
        }
        Entries key = distance * 4 + entryBits;
        leastInEveryLane(key);
        const int best = static_cast<int>(key[0]);
        fit.index[u] = static_cast<std::uint8_t>(best & 3);
        fit.error += (best >> 2) * colours.weight[u];
    }
    return fit;
}

int roundToGrid(float value, int c) {
    return static_cast<int>(std::clamp(value, 0.f, float(kGridTop[c])) + 0.5f);
}

// The least-squares endpoints for colours on these entries, rounded to the 5:6:5 grid.
std::pair<std::uint16_t, std::uint16_t> fitEndpoints(const Colours& colours, const std::array<std::uint8_t, 16>& index,
                                                     bool threeColour) {
    // Sums per entry first: the entries' weights are all the fit needs of the colours.
    float weightOn[4] = {}, sumOn[4][3] = {};
    for (int u = 0; u < colours.count; ++u) {
        weightOn[index[u]] += static_cast<float>(colours.weight[u]);
        for (int c = 0; c < 3; ++c)
            sumOn[index[u]][c] += static_cast<float>(colours.weight[u]) * colours.grid[u][c];
    }
    static constexpr float kAlphaFour[4] = {1, 0, 2.f / 3, 1.f / 3}, kAlphaThree[4] = {1, 0, 0.5f, 0};
    float aa = 0, bb = 0, ab = 0, ax[3] = {}, bx[3] = {};
    for (int k = 0; k < 4; ++k) {
        const float alpha = (threeColour ? kAlphaThree : kAlphaFour)[k], beta = 1 - alpha;
        aa += weightOn[k] * alpha * alpha;
        bb += weightOn[k] * beta * beta;
        ab += weightOn[k] * alpha * beta;
        for (int c = 0; c < 3; ++c) {
            ax[c] += alpha * sumOn[k][c];
            bx[c] += beta * sumOn[k][c];
        }
    }
    const float det = aa * bb - ab * ab, inverse = 1 / det;
    int e0[3], e1[3];
    for (int c = 0; c < 3; ++c) {
        if (det > 1e-3f) {
            e0[c] = roundToGrid((ax[c] * bb - bx[c] * ab) * inverse, c);
            e1[c] = roundToGrid((bx[c] * aa - ax[c] * ab) * inverse, c);
        } else { // every colour on one entry: both endpoints at the mean
            e0[c] = e1[c] = roundToGrid((ax[c] + bx[c]) / static_cast<float>(colours.texels), c);
        }
    }
    return {pack565(e0[0], e0[1], e0[2]), pack565(e1[0], e1[1], e1[2])};
}

// Refits the endpoints to the entries the colours took and indexes again, while that lowers the
// error the decoder's palette gives.
ColourFit refine(const Colours& colours, ColourFit fit) {
    for (int round = 0; round < 4; ++round) {
        const auto [c0, c1] = fitEndpoints(colours, fit.index, fit.threeColour);
        if (c0 == fit.c0 && c1 == fit.c1)
            break;
        const ColourFit next = indexColours(colours, c0, c1, fit.threeColour);
        if (next.error >= fit.error)
            break;
        fit = next;
    }
    return fit;
}

// The colours sorted along the direction in which they spread most, with running sums in grid units.
struct AxisOrder {
    std::array<int, 16> colour{}; // distinct colours in order
    float sum[3][17] = {};        // of the first t colours, each times its count
    float weight[17] = {};
};

std::array<float, 3> principalAxis(const Colours& colours) {
    if (colours.count == 2) // the line through both
        return {static_cast<float>(colours.colour[1][0] - colours.colour[0][0]),
                static_cast<float>(colours.colour[1][1] - colours.colour[0][1]),
                static_cast<float>(colours.colour[1][2] - colours.colour[0][2])};
    float mean[3] = {};
    for (int u = 0; u < colours.count; ++u)
        for (int c = 0; c < 3; ++c)
            mean[c] += static_cast<float>(colours.weight[u] * colours.colour[u][c]);
    for (float& m : mean)
        m /= static_cast<float>(colours.texels);
    float cov[3][3] = {};
    for (int u = 0; u < colours.count; ++u) {
        float d[3];
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<float>(colours.colour[u][c]) - mean[c];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                cov[r][c] += static_cast<float>(colours.weight[u]) * d[r] * d[c];
    }
    // Power iteration from the column of the channel that varies most, eight steps taken as the
    // covariance squared three times: three short chains instead of eight dependent ones.
    int widest = 0;
    for (int c = 1; c < 3; ++c)
        if (cov[c][c] > cov[widest][widest])
            widest = c;
    const std::array<float, 3> start{cov[0][widest], cov[1][widest], cov[2][widest]};
    // Scaled once by the trace, the sum of the eigenvalues: the largest becomes at least a third
    // and at most one, so its eighth power stays within float range without a scale per step.
    const float trace = cov[0][0] + cov[1][1] + cov[2][2];
    if (!(trace > 0))
        return start;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            cov[r][c] /= trace;
    for (int i = 0; i < 3; ++i) {
        float squared[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                squared[r][c] = cov[r][0] * cov[0][c] + cov[r][1] * cov[1][c] + cov[r][2] * cov[2][c];
        std::memcpy(cov, squared, sizeof cov);
    }
    std::array<float, 3> axis;
    for (int r = 0; r < 3; ++r)
        axis[r] = cov[r][0] * start[0] + cov[r][1] * start[1] + cov[r][2] * start[2];
    return axis[0] == 0 && axis[1] == 0 && axis[2] == 0 ? start : axis;
}

AxisOrder orderAlongAxis(const Colours& colours) {
    const std::array<float, 3> axis = principalAxis(colours);
    AxisOrder order;
    float key[16];
    for (int u = 0; u < colours.count; ++u) {
        const float k = axis[0] * static_cast<float>(colours.colour[u][0]) +
                        axis[1] * static_cast<float>(colours.colour[u][1]) +
                        axis[2] * static_cast<float>(colours.colour[u][2]);
        int i = u;
        for (; i > 0 && key[i - 1] > k; --i) {
            key[i] = key[i - 1];
            order.colour[i] = order.colour[i - 1];
        }
        key[i] = k;
        order.colour[i] = u;
    }
    for (int t = 0; t < colours.count; ++t) {
        const int u = order.colour[t];
        const float w = static_cast<float>(colours.weight[u]);
        for (int c = 0; c < 3; ++c)
            order.sum[c][t + 1] = order.sum[c][t] + w * colours.grid[u][c];
        order.weight[t + 1] = order.weight[t] + w;
    }
    return order;
}

// The last vector of candidates reads up to kCandidateLanes - 1 entries past them.
void padCandidates(CutCandidates& candidates) {
    for (int p = candidates.count; p < candidates.count + kCandidateLanes - 1; ++p) {
        for (auto& channel : candidates.alphaX)
            channel[p] = 0;
        candidates.alphaAlpha[p] = candidates.betaBeta[p] = candidates.alphaBeta[p] = 0;
        candidates.penalty[p] = 1e30f;
    }
}

// Four entries in the order of their weights: run 0 on the first endpoint (alpha 1), run 1 at two
// thirds, run 2 at one third, run 3 on the second endpoint. Cuts i <= j <= k; the first cut's
// share of the sums is over the runs it ends, a candidate's over the runs its cuts j and k end.
struct Partition {
    std::array<std::uint8_t, 16> index{}; // entry per distinct colour
    float estimate = 0;                   // the search's error, comparable between the modes
};

Partition bestFourEntryPartition(const Colours& colours, const AxisOrder& order) {
    const int m = colours.count;
    const float n = order.weight[m];
    float third[3][17], weightThird[17], weightNinth[17];
    for (int t = 0; t <= m; ++t) {
        for (int c = 0; c < 3; ++c)
            third[c][t] = order.sum[c][t] * (1.f / 3);
        weightThird[t] = order.weight[t] * (1.f / 3);
        weightNinth[t] = order.weight[t] * (1.f / 9);
    }
    CutCandidates candidates;
    std::array<FirstCut, 17> firstCuts;
    int p = 0;
    for (int j = 0; j <= m; ++j) {
        firstCuts[j] = {{third[0][j], third[1][j], third[2][j]}, 5 * weightNinth[j], -weightNinth[j],
                        -2 * weightNinth[j], p};
        for (int k = j; k <= m; ++k, ++p) {
            for (int c = 0; c < 3; ++c)
                candidates.alphaX[c][p] = third[c][j] + third[c][k];
            candidates.alphaAlpha[p] = weightThird[j] + weightNinth[k];
            candidates.betaBeta[p] = n - weightThird[j] - 5 * weightNinth[k];
            candidates.alphaBeta[p] = 2 * weightNinth[k];
            candidates.penalty[p] = 0;
        }
    }
    candidates.count = p;
    padCandidates(candidates);
    const float total[3] = {order.sum[0][m], order.sum[1][m], order.sum[2][m]};
    const ChosenPartition chosen =
        searchPartitions(candidates, std::span(firstCuts.data(), m + 1), total, n, std::numeric_limits<float>::max());
    int j = 0;
    while (j < m && firstCuts[j + 1].firstCandidate <= chosen.candidate)
        ++j;
    const int i = chosen.firstCut, k = j + chosen.candidate - firstCuts[j].firstCandidate;
    Partition partition{{}, chosen.error};
    for (int t = 0; t < m; ++t)
        partition.index[order.colour[t]] = t < i ? 0 : t < j ? 2 : t < k ? 3 : 1;
    return partition;
}

// Three entries: run 0 on the first endpoint, run 1 at the midpoint, run 2 on the second. Cuts i <= j.
// None when no partition's estimate comes below errorToBeat.
std::optional<Partition> bestThreeEntryPartition(const Colours& colours, const AxisOrder& order, float errorToBeat) {
    const int m = colours.count;
    const float n = order.weight[m];
    CutCandidates candidates;
    std::array<FirstCut, 17> firstCuts;
    for (int j = 0; j <= m; ++j) {
        const float wj = order.weight[j];
        firstCuts[j] = {{order.sum[0][j] / 2, order.sum[1][j] / 2, order.sum[2][j] / 2},
                        3 * wj / 4, -wj / 4, -wj / 4, j};
        for (int c = 0; c < 3; ++c)
            candidates.alphaX[c][j] = order.sum[c][j] / 2;
        candidates.alphaAlpha[j] = wj / 4;
        candidates.betaBeta[j] = (4 * n - 3 * wj) / 4;
        candidates.alphaBeta[j] = wj / 4;
        candidates.penalty[j] = 0;
    }
    candidates.count = m + 1;
    padCandidates(candidates);
    const float total[3] = {order.sum[0][m], order.sum[1][m], order.sum[2][m]};
    const ChosenPartition chosen =
        searchPartitions(candidates, std::span(firstCuts.data(), m + 1), total, n, errorToBeat);
    if (chosen.candidate < 0)
        return std::nullopt;
    Partition partition{{}, chosen.error};
    for (int t = 0; t < m; ++t)
        partition.index[order.colour[t]] = t < chosen.firstCut ? 0 : t < chosen.candidate ? 2 : 1;
    return partition;
}

// The partition's endpoints, on the decoder's palette, refined.
ColourFit fitPartition(const Colours& colours, const Partition& partition, bool threeColour) {
    const auto [c0, c1] = fitEndpoints(colours, partition.index, threeColour);
    const ColourFit fit = indexColours(colours, c0, c1, threeColour);
    // Colours that stay on their entries would fit the same endpoints again.
    return fit.index == partition.index ? fit : refine(colours, fit);
}

ColourFit singleColourFit(const Colours& colours, bool threeColour) {
    const SingleColourFit single = fitSingleColour(colours.colour[0], threeColour);
    ColourFit fit{single.c0, single.c1, threeColour, {}, single.error * colours.texels};
    fit.index[0] = 2;
    return fit;
}

// Per channel the least-squares endpoints in grid units of the colours on these positions 0..steps.
std::array<std::array<float, 2>, 3> exactEndpoints(const PlacedColours& colours,
                                                   const std::array<std::uint8_t, kMostPlaced>& position,
                                                   int steps) {
    const float perStep = 1.f / static_cast<float>(steps);
    float aa = 0, bb = 0, ab = 0, ax[3] = {}, bx[3] = {};
    // The weight is 0 past the colours, so that the loop has a fixed length.
    for (int i = 0; i < kMostPlaced; ++i) {
        const float w = colours.weight[i];
        const float alpha = static_cast<float>(steps - position[i]) * perStep, beta = 1 - alpha;
        aa += w * alpha * alpha;
        bb += w * beta * beta;
        ab += w * alpha * beta;
        for (int c = 0; c < 3; ++c) {
            ax[c] += w * alpha * colours.grid[c][i];
            bx[c] += w * beta * colours.grid[c][i];
        }
    }
    const float inverse = 1 / (aa * bb - ab * ab); // placements keep the positions apart
    std::array<std::array<float, 2>, 3> endpoints;
    for (int c = 0; c < 3; ++c)
        endpoints[c] = {(ax[c] * bb - bx[c] * ab) * inverse, (bx[c] * aa - ax[c] * ab) * inverse};
    return endpoints;
}

// A few colours, in order along a line: the best placement, then the grid points on both sides of
// each of its exact endpoints. Cheaper than the partition search, and measured where that only
// estimates.
ColourFit placedFit(const Colours& colours, const std::array<int, kMostPlaced>& order, bool fourColour,
                    bool threeColour) {
    PlacedColours placed;
    placed.count = colours.count;
    for (int i = 0; i < colours.count; ++i) {
        const int u = order[i];
        placed.weight[i] = static_cast<float>(colours.weight[u]);
        for (int c = 0; c < 3; ++c) {
            placed.value[c][i] = static_cast<float>(colours.colour[u][c]);
            placed.grid[c][i] = colours.grid[u][c];
        }
    }
    int bestError = INT_MAX, bestSteps = 3;
    std::array<std::uint8_t, kMostPlaced> bestPosition{};
    for (const int steps : {3, 2}) {
        if (!(steps == 3 ? fourColour : threeColour))
            continue;
        const ChosenPlacement chosen = searchPlacements(placed, steps);
        if (chosen.error < bestError) {
            bestError = chosen.error;
            bestSteps = steps;
            bestPosition = placementTable(colours.count, steps).position[chosen.placement];
        }
    }
    const GridEndpoints grid = nearestGridEndpoints(placed, bestPosition, bestSteps,
                                                    exactEndpoints(placed, bestPosition, bestSteps));
    return indexColours(colours, pack565(grid.g0[0], grid.g0[1], grid.g0[2]),
                        pack565(grid.g1[0], grid.g1[1], grid.g1[2]), bestSteps == 2);
}

// Three colours in order along the line through the two farthest apart: the third projects
// between them.
std::array<int, kMostPlaced> threeColourOrder(const Colours& colours) {
    const auto distance = [&](int u, int v) {
        int d = 0;
        for (int c = 0; c < 3; ++c)
            d += (colours.colour[u][c] - colours.colour[v][c]) * (colours.colour[u][c] - colours.colour[v][c]);
        return d;
    };
    const int d01 = distance(0, 1), d02 = distance(0, 2), d12 = distance(1, 2);
    if (d01 >= d02 && d01 >= d12)
        return {0, 2, 1};
    return d02 >= d12 ? std::array<int, kMostPlaced>{0, 1, 2} : std::array<int, kMostPlaced>{1, 0, 2};
}

// Bit t of a texel mask to bit 2t: the low bit of that texel's entry.
std::uint32_t spreadToPairs(unsigned mask) {
    std::uint32_t spread = mask & 0xFFFF;
    spread = (spread | spread << 8) & 0x00FF00FF;
    spread = (spread | spread << 4) & 0x0F0F0F0F;
    spread = (spread | spread << 2) & 0x33333333;
    return (spread | spread << 1) & 0x55555555;
}

// Endpoint order tells the decoder the mode: c0 > c1 four colours, otherwise three.
void writeBlock(const ColourFit& fit, const Colours& colours, std::uint8_t* out) {
    std::uint16_t c0 = fit.c0, c1 = fit.c1;
    std::array<std::uint8_t, 4> entry{0, 1, 2, 3};
    if (!fit.threeColour && c0 < c1) {
        std::swap(c0, c1);
        entry = {1, 0, 3, 2};
    } else if (!fit.threeColour && c0 == c1) {
        entry = {0, 0, 0, 0}; // reads as three colours, whose first entries are all this one
    } else if (fit.threeColour && c0 > c1) {
        std::swap(c0, c1);
        entry = {1, 0, 2, 3};
    }
    std::uint32_t indices = spreadToPairs(colours.transparent) * 3;
    for (int u = 0; u < colours.count; ++u)
        indices |= spreadToPairs(colours.texelsOf[u]) * entry[fit.index[u]];
    const std::uint32_t words[2] = {std::uint32_t{c0} | std::uint32_t{c1} << 16, indices};
    for (int b = 0; b < 8; ++b)
        out[b] = static_cast<std::uint8_t>(words[b / 4] >> (8 * (b % 4)));
}

} // namespace

void encodeColourBlock(const std::uint8_t* rgba, unsigned mask, bool transparentBelowHalf, std::uint8_t* out) {
    const Colours colours = gatherColours(rgba, mask, transparentBelowHalf);
    const bool anyTransparent = colours.transparent != 0;
    ColourFit fit; // no colour at all: three-colour block, the transparent texels on entry 3
    fit.threeColour = true;
    if (colours.count == 1) {
        if (!anyTransparent)
            fit = singleColourFit(colours, false);
        if (transparentBelowHalf) {
            const ColourFit three = singleColourFit(colours, true);
            if (three.error < fit.error)
                fit = three;
        }
    } else if (colours.count == 2) {
        fit = placedFit(colours, {0, 1}, !anyTransparent, transparentBelowHalf);
    } else if (colours.count == 3) {
        fit = placedFit(colours, threeColourOrder(colours), !anyTransparent, transparentBelowHalf);
    } else if (colours.count == 4) { // in their order along the principal axis
        const AxisOrder order = orderAlongAxis(colours);
        fit = placedFit(colours, {order.colour[0], order.colour[1], order.colour[2], order.colour[3]},
                        !anyTransparent, transparentBelowHalf);
    } else if (colours.count > 1) {
        // Three colours only where the search expects them to do better, as it does for four.
        const AxisOrder order = orderAlongAxis(colours);
        Partition four;
        if (!anyTransparent) {
            four = bestFourEntryPartition(colours, order);
            fit = fitPartition(colours, four, false);
        }
        if (transparentBelowHalf && fit.error > 0) {
            const float toBeat = anyTransparent ? std::numeric_limits<float>::max() : four.estimate;
            if (const std::optional<Partition> three = bestThreeEntryPartition(colours, order, toBeat)) {
                const ColourFit threeFit = fitPartition(colours, *three, true);
                if (threeFit.error < fit.error)
                    fit = threeFit;
            }
        }
    }
    writeBlock(fit, colours, out);
}

} // namespace d3dx

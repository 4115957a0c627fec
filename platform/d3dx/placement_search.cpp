#include "platform/d3dx/placement_search.h"
#include "platform/d3dx/grid_lanes.h"
#include <algorithm>

namespace d3dx {
namespace {

using Floats = float __attribute__((vector_size(4 * kPlacementLanes)));
using Ints = int __attribute__((vector_size(4 * kPlacementLanes)));
// The four pairs of grid points around a channel's exact endpoints.
using Quad = float __attribute__((vector_size(16)));
using QuadInts = int __attribute__((vector_size(16)));

// The placements as the search reads them: per colour its position in each lane, and a penalty
// that keeps the padding lanes from being chosen.
struct LaneTable {
    PlacementTable placements;
    alignas(32) float position[kMostPlaced][kMostPlacements] = {};
    alignas(32) float penalty[kMostPlacements] = {};
};
static_assert(kMostPlacements % kPlacementLanes == 0, "whole vectors per row keep the rows aligned");

constexpr LaneTable makeTable(int colours, int steps) {
    LaneTable table;
    std::array<std::uint8_t, kMostPlaced> position{};
    for (;;) {
        if (position[0] != position[colours - 1]) { // all on one entry leave the endpoints open
            table.placements.position[table.placements.count++] = position;
        }
        int i = colours - 1;
        while (i >= 0 && position[i] == steps)
            --i;
        if (i < 0)
            break;
        ++position[i];
        for (int j = i + 1; j < colours; ++j)
            position[j] = position[i];
    }
    for (int p = 0; p < kMostPlacements; ++p) {
        for (int i = 0; i < kMostPlaced; ++i)
            table.position[i][p] = table.placements.position[p][i];
        table.penalty[p] = p < table.placements.count ? 0 : 1e30f;
    }
    return table;
}

// Indexed by colours - 2 and steps - 2.
constexpr LaneTable kTables[kMostPlaced - 1][2] = {{makeTable(2, 2), makeTable(2, 3)},
                                                   {makeTable(3, 2), makeTable(3, 3)},
                                                   {makeTable(4, 2), makeTable(4, 3)}};
static_assert(kTables[kMostPlaced - 2][1].placements.count <= kMostPlacements);

// The lanes from p on; p is a multiple of the lane count, so the load is aligned.
const Floats& lanesAt(const float* row, int p) {
    return *reinterpret_cast<const Floats*>(row + p);
}

constexpr float kGridTop[3] = {31, 63, 31};
constexpr int kGridTopInt[3] = {31, 63, 31};
// A grid value g widened by bit replication is g * 8.25 (5 bits) or g * 4.0625 (6 bits), rounded down.
constexpr float kWidening[3] = {8.25f, 4.0625f, 8.25f};

} // namespace

const PlacementTable& placementTable(int colours, int steps) {
    return kTables[colours - 2][steps - 2].placements;
}

// All values stay whole numbers below 2^24 once the endpoints are rounded, so the float error sums
// are exact. Vectors are only ever held in variables of this function and the ones it inlines, never
// passed by value: functions of another target would take them differently. The colours' count
// is fixed per instance, so that the loops keep their length and their registers.
template <int kPlaced>
[[gnu::always_inline]] inline ChosenPlacement searchPlacementsOf(const PlacedColours& colours, int steps) {
    const LaneTable& table = kTables[kPlaced - 2][steps - 2];
    const float perStep = 1.f / static_cast<float>(steps), fsteps = static_cast<float>(steps);
    Ints lane;
    for (int l = 0; l < kPlacementLanes; ++l)
        lane[l] = l;
    Floats bestError = Floats{} + 3e38f;
    Ints bestPlacement = Ints{} + kMostPlacements;
    for (int p = 0; p < table.placements.count; p += kPlacementLanes) {
        Floats aa{}, bb{}, ab{}, ax[3] = {}, bx[3] = {};
        for (int i = 0; i < kPlaced; ++i) {
            const Floats alpha = (fsteps - lanesAt(table.position[i], p)) * perStep, beta = 1.f - alpha;
            const Floats weightedAlpha = colours.weight[i] * alpha, weightedBeta = colours.weight[i] * beta;
            aa += weightedAlpha * alpha;
            bb += weightedBeta * beta;
            ab += weightedAlpha * beta;
            for (int c = 0; c < 3; ++c) {
                ax[c] += weightedAlpha * colours.grid[c][i];
                bx[c] += weightedBeta * colours.grid[c][i];
            }
        }
        const Floats det = aa * bb - ab * ab, one = Floats{} + 1.f;
        const Floats inverse = one / (det > 0.f ? det : one);
        Floats error = lanesAt(table.penalty, p);
        for (int c = 0; c < 3; ++c) {
            Floats a = (ax[c] * bb - bx[c] * ab) * inverse;
            Floats b = (bx[c] * aa - ax[c] * ab) * inverse;
            roundLanesToGrid(a, kGridTop[c]);
            roundLanesToGrid(b, kGridTop[c]);
            // Truncation is rounding down for these values, none negative.
            const Floats v0 = __builtin_convertvector(__builtin_convertvector(a * kWidening[c], Ints), Floats);
            const Floats v1 = __builtin_convertvector(__builtin_convertvector(b * kWidening[c], Ints), Floats);
            for (int i = 0; i < kPlaced; ++i) {
                // The decoder's entry, ((steps - p) v0 + p v1) / steps rounded down; the half keeps
                // the product with 1 / steps off the whole numbers.
                const Floats position = lanesAt(table.position[i], p);
                const Floats scaled = (fsteps - position) * v0 + position * v1 + 0.5f;
                const Floats entry = __builtin_convertvector(__builtin_convertvector(scaled * perStep, Ints), Floats);
                const Floats d = entry - colours.value[c][i];
                error += colours.weight[i] * d * d;
            }
        }
        const Ints better = error < bestError;
        bestError = better ? error : bestError;
        bestPlacement = better ? (Ints{} + p) + lane : bestPlacement;
    }
    // The least error with its placement in the five low bits: the first of equal ones wins, without
    // a branch. Lanes that met only padding hold huge errors, cut to 2^24, above every real one.
    static_assert(kMostPlacements <= 32 && kPlacementLanes == 8);
    const Floats limit = Floats{} + 16777216.f;
    Ints key = __builtin_convertvector(bestError < limit ? bestError : limit, Ints) * 32 + bestPlacement;
    leastInEveryLane(key);
    return {key[0] & 31, key[0] >> 5};
}

__attribute__((target_clones("arch=x86-64-v3", "default"))) ChosenPlacement
searchPlacements(const PlacedColours& colours, int steps) {
    static_assert(kMostPlaced == 4);
    return colours.count == 2   ? searchPlacementsOf<2>(colours, steps)
           : colours.count == 3 ? searchPlacementsOf<3>(colours, steps)
                                : searchPlacementsOf<4>(colours, steps);
}

// The four candidates of a channel in lanes, the decoder's rounding as in the search: the errors
// are the same whole numbers the scalar sums give, without a branch per candidate.
template <int kPlaced>
[[gnu::always_inline]] inline GridEndpoints
nearestGridEndpointsOf(const PlacedColours& colours, const std::array<std::uint8_t, kMostPlaced>& position,
                       int steps, const std::array<std::array<float, 2>, 3>& exact) {
    const float perStep = 1.f / static_cast<float>(steps), fsteps = static_cast<float>(steps);
    const auto floorToInt = [](float value) {
        const int truncated = static_cast<int>(value);
        return truncated - (value < static_cast<float>(truncated));
    };
    GridEndpoints best;
    for (int c = 0; c < 3; ++c) {
        const int low0 = floorToInt(exact[c][0]), low1 = floorToInt(exact[c][1]);
        const Quad top = Quad{} + kGridTop[c];
        Quad g0 = Quad{0, 0, 1, 1} + static_cast<float>(low0),
             g1 = Quad{0, 1, 0, 1} + static_cast<float>(low1);
        g0 = g0 > 0.f ? g0 : Quad{};
        g0 = g0 < top ? g0 : top;
        g1 = g1 > 0.f ? g1 : Quad{};
        g1 = g1 < top ? g1 : top;
        // Widened by bit replication, as the decoder does.
        const Quad v0 = __builtin_convertvector(__builtin_convertvector(g0 * kWidening[c], QuadInts), Quad);
        const Quad v1 = __builtin_convertvector(__builtin_convertvector(g1 * kWidening[c], QuadInts), Quad);
        Quad error{};
        for (int i = 0; i < kPlaced; ++i) {
            const float p = position[i];
            const Quad scaled = (fsteps - p) * v0 + p * v1 + 0.5f;
            const Quad entry =
                __builtin_convertvector(__builtin_convertvector(scaled * perStep, QuadInts), Quad);
            const Quad d = entry - colours.value[c][i];
            error += colours.weight[i] * d * d;
        }
        // The least error with its lane in the two low bits: the first of equal ones wins, without a branch.
        QuadInts key = __builtin_convertvector(error, QuadInts) * 4 + QuadInts{0, 1, 2, 3};
        leastInEveryLane(key);
        const int chosen = key[0] & 3;
        best.g0[c] = std::clamp(low0 + (chosen >> 1), 0, kGridTopInt[c]);
        best.g1[c] = std::clamp(low1 + (chosen & 1), 0, kGridTopInt[c]);
    }
    return best;
}

__attribute__((target_clones("arch=x86-64-v3", "default"))) GridEndpoints
nearestGridEndpoints(const PlacedColours& colours, const std::array<std::uint8_t, kMostPlaced>& position,
                     int steps, const std::array<std::array<float, 2>, 3>& exact) {
    return colours.count == 2   ? nearestGridEndpointsOf<2>(colours, position, steps, exact)
           : colours.count == 3 ? nearestGridEndpointsOf<3>(colours, position, steps, exact)
                                : nearestGridEndpointsOf<4>(colours, position, steps, exact);
}

} // namespace d3dx

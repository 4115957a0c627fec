#include "platform/d3dx/partition_search.h"
#include "platform/d3dx/grid_lanes.h"

namespace d3dx {
namespace {

using Floats = float __attribute__((vector_size(4 * kCandidateLanes)));
using Ints = int __attribute__((vector_size(4 * kCandidateLanes)));
using Longs = long long __attribute__((vector_size(4 * kCandidateLanes)));
// For loads at any float's address (as the intrinsics' own unaligned types are declared). A typedef:
// clang drops the lowered alignment from an alias declaration.
typedef float UnalignedFloats __attribute__((vector_size(4 * kCandidateLanes), aligned(4), may_alias));
const UnalignedFloats* lanesAt(const float* p) {
    return reinterpret_cast<const UnalignedFloats*>(p);
}

constexpr float kGridTop[3] = {31, 63, 31};
// Squared size of one grid step in 8-bit units, so that the channels' errors add up uniformly.
constexpr float kStepSquared[3] = {(255.f / 31) * (255.f / 31), (255.f / 63) * (255.f / 63),
                                   (255.f / 31) * (255.f / 31)};

} // namespace

// Per partition, with sums A = sum(alpha^2), B = sum(beta^2), C = sum(alpha beta), X = sum(alpha x)
// and T = sum(x) per channel (so sum(beta x) = T - X, and A + 2C + B is the colour count n), the
// least-squares endpoints are a = (X (B + C) - T C) / D and b = (T A - X (A + C)) / D with
// D = AB - C^2. Their error, sum(x^2) - (n X^2 - 2 T (A + C) X + T^2 A) / D, bounds the error of
// the rounded endpoints from below: most partitions end at that bound.
// Vectors are only ever held in variables of this function, never passed by value: functions of
// another target would take them differently.
__attribute__((target_clones("arch=x86-64-v3", "default"))) ChosenPartition
searchPartitions(const CutCandidates& candidates, std::span<const FirstCut> firstCuts, const float (&total)[3],
                 float colourCount, float errorToBeat) {
    float squaredTotals = 0, totalTerm[3], countTerm[3];
    for (int c = 0; c < 3; ++c) {
        squaredTotals += kStepSquared[c] * total[c] * total[c];
        totalTerm[c] = 2 * kStepSquared[c] * total[c];
        countTerm[c] = colourCount * kStepSquared[c];
    }
    Ints lane;
    for (int l = 0; l < kCandidateLanes; ++l)
        lane[l] = l;
    Floats bestError = Floats{} + errorToBeat;
    Floats leastError = bestError; // the least of bestError's lanes, in every lane
    Ints bestId = Ints{} - 1;      // first cut * 256 + candidate
    for (int f = 0; f < static_cast<int>(firstCuts.size()); ++f) {
        const FirstCut& cut = firstCuts[f];
        for (int p = cut.firstCandidate; p < candidates.count; p += kCandidateLanes) {
            const Floats alphaAlpha = *lanesAt(&candidates.alphaAlpha[p]) + cut.alphaAlpha;
            const Floats betaBeta = *lanesAt(&candidates.betaBeta[p]) + cut.betaBeta;
            const Floats alphaBeta = *lanesAt(&candidates.alphaBeta[p]) + cut.alphaBeta;
            const Floats det = alphaAlpha * betaBeta - alphaBeta * alphaBeta;
            // With every colour on one weight there are no unique endpoints: both go to zero, a
            // real (poor) fit, and the division stays away from zero.
            const Ints solvable = det > 1e-3f;
            const Floats one = Floats{} + 1.f;
            Floats inverse = one / (solvable ? det : one);
            inverse = solvable ? inverse : Floats{};
            const Floats alphaSide = alphaAlpha + alphaBeta;
            Floats ax[3];
            Floats fitted = squaredTotals * alphaAlpha;
            for (int c = 0; c < 3; ++c) {
                ax[c] = *lanesAt(&candidates.alphaX[c][p]) + cut.alphaX[c];
                fitted += ax[c] * (countTerm[c] * ax[c] - totalTerm[c] * alphaSide);
            }
            const Floats penalty = *lanesAt(&candidates.penalty[p]);
            const Longs open = Longs(penalty - fitted * inverse < leastError);
            if (!(open[0] | open[1] | open[2] | open[3]))
                continue;
            const Floats toA = (betaBeta + alphaBeta) * inverse, totalToA = alphaBeta * inverse;
            const Floats totalToB = alphaAlpha * inverse, toB = alphaSide * inverse;
            const Floats twoAlphaBeta = alphaBeta + alphaBeta;
            Floats error = penalty;
            for (int c = 0; c < 3; ++c) {
                Floats a = ax[c] * toA - total[c] * totalToA;
                Floats b = total[c] * totalToB - ax[c] * toB;
                roundLanesToGrid(a, kGridTop[c]);
                roundLanesToGrid(b, kGridTop[c]);
                // sum((alpha a + beta b - x)^2) without the constant sum(x^2)
                const Floats twoX = ax[c] + ax[c];
                error += kStepSquared[c] * (a * (alphaAlpha * a + twoAlphaBeta * b - twoX) +
                                            b * (betaBeta * b + twoX - 2 * total[c]));
            }
            const Ints better = error < bestError;
            bestError = better ? error : bestError;
            bestId = better ? (Ints{} + (f * 256 + p)) + lane : bestId;
            leastError = bestError;
            leastInEveryLane(leastError);
        }
    }
    int best = -1;
    for (int l = 0; l < kCandidateLanes; ++l)
        if (bestId[l] >= 0 && (best < 0 || bestError[l] < bestError[best] ||
                               (bestError[l] == bestError[best] && bestId[l] < bestId[best])))
            best = l;
    if (best < 0)
        return {-1, -1, errorToBeat};
    return {bestId[best] / 256, bestId[best] % 256, bestError[best]};
}

} // namespace d3dx

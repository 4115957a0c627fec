#pragma once
#include <span>

namespace d3dx {

// The inner search of the cluster fit. The block's distinct colours lie sorted along their principal
// axis; a partition cuts them into runs, each run taking one palette entry (a weight alpha of the
// first endpoint, beta = 1 - alpha of the second). For each partition the least-squares endpoints,
// clamped and rounded to the 5:6:5 grid, give an error that follows from sums over the runs. A
// partition is a first cut and one of the candidates for the later cuts; every sum is the first
// cut's share plus the candidate's. Colours are in grid units (0..31, 0..63, 0..31).

// Candidates side by side, padded to whole vectors (the padding carries a huge penalty).
inline constexpr int kMostCutCandidates = 153; // pairs of later cuts among 16 colours
inline constexpr int kCandidateLanes = 8;
struct alignas(32) CutCandidates {
    static constexpr int kStride = kMostCutCandidates + kCandidateLanes - 1;
    float alphaX[3][kStride];  // share of sum(alpha * colour) per channel
    float alphaAlpha[kStride]; // shares of sum(alpha^2), sum(beta^2), sum(alpha * beta)
    float betaBeta[kStride];
    float alphaBeta[kStride];
    float penalty[kStride];
    int count = 0;
};

struct FirstCut {
    float alphaX[3], alphaAlpha, betaBeta, alphaBeta;
    int firstCandidate; // candidates from here on can follow this cut
};

struct ChosenPartition {
    int firstCut, candidate; // -1 when no partition comes below errorToBeat
    float error;             // estimated, without the constant sum of the squared colours
};

// The partition of least estimated error below errorToBeat; `total` is the sum of all colours (each
// times its count), colourCount the number of texels they stand for. A bound from another search
// lets most partitions end at their lower bound.
ChosenPartition searchPartitions(const CutCandidates& candidates, std::span<const FirstCut> firstCuts,
                                 const float (&total)[3], float colourCount, float errorToBeat);

} // namespace d3dx

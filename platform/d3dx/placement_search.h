#pragma once
#include <array>
#include <cstdint>

namespace d3dx {

// The fit of a block of a few distinct colours. The colours lie in an order along a line; a
// placement puts them on palette positions 0..steps (3 for four colours, 2 for three) that never go
// down along that order and are not all the same. Per placement the least-squares endpoints,
// rounded to the 5:6:5 grid, are measured exactly as the decoder rounds the palette: the
// placements are few enough to try all of them side by side.

inline constexpr int kMostPlaced = 4;
inline constexpr int kPlacementLanes = 8;
inline constexpr int kMostPlacements = 32; // four colours on four positions: 31

struct PlacementTable {
    int count = 0;
    std::array<std::array<std::uint8_t, kMostPlaced>, kMostPlacements> position{};
};

// Every placement of `colours` colours on positions 0..steps, in counting order.
const PlacementTable& placementTable(int colours, int steps);

// The colours in their order: count, weight (texels), channels in 8-bit units and in grid units;
// zero past the count.
struct PlacedColours {
    int count = 0;
    float weight[kMostPlaced] = {};
    float value[3][kMostPlaced] = {};
    float grid[3][kMostPlaced] = {};
};

struct ChosenPlacement {
    int placement = -1; // into placementTable(count, steps)
    int error = 0;      // squared error over the texels
};

// The placement of least error with the rounded least-squares endpoints; the first of equal ones.
ChosenPlacement searchPlacements(const PlacedColours& colours, int steps);

// Per channel the grid endpoints g0, g1 of least error for the colours on these positions, among
// the grid points on both sides of each exact endpoint (clamped to the grid); the first of equal ones,
// lower g0 before lower g1.
struct GridEndpoints {
    std::array<int, 3> g0{}, g1{};
};
GridEndpoints nearestGridEndpoints(const PlacedColours& colours,
                                   const std::array<std::uint8_t, kMostPlaced>& position, int steps,
                                   const std::array<std::array<float, 2>, 3>& exact);

} // namespace d3dx

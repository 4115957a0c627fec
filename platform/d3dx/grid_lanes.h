#pragma once

namespace d3dx {

// Endpoint channels in grid units, in lanes side by side: clamped to 0..top and rounded to the
// nearest grid value (adding and taking away 2^23 rounds a float in [0, 2^23)). By reference and
// always inlined: the vectors stay in the calling function, whichever target it is built for.
template <class Lanes>
[[gnu::always_inline]] inline void roundLanesToGrid(Lanes& value, float top) {
    value = value > 0.f ? value : Lanes{};
    value = value < top ? value : Lanes{} + top;
    value = (value + 8388608.f) - 8388608.f;
}

// The least of four or eight lanes, in every lane; by reference and always inlined for the same reason.
template <class Lanes>
[[gnu::always_inline]] inline void leastInEveryLane(Lanes& value) {
    constexpr int kLanes = sizeof(Lanes) / sizeof(value[0]);
    static_assert(kLanes == 4 || kLanes == 8);
    Lanes other;
    if constexpr (kLanes == 8) {
        other = __builtin_shufflevector(value, value, 4, 5, 6, 7, 0, 1, 2, 3);
        value = other < value ? other : value;
        other = __builtin_shufflevector(value, value, 2, 3, 0, 1, 6, 7, 4, 5);
        value = other < value ? other : value;
        other = __builtin_shufflevector(value, value, 1, 0, 3, 2, 5, 4, 7, 6);
    } else {
        other = __builtin_shufflevector(value, value, 2, 3, 0, 1);
        value = other < value ? other : value;
        other = __builtin_shufflevector(value, value, 1, 0, 3, 2);
    }
    value = other < value ? other : value;
}

} // namespace d3dx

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

} // namespace d3dx

#pragma once
#include "platform/d3dx/arriving_rows.h"
#include "platform/d3dx/image.h"
#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3dx {

// Resizes a picture by averaging the source area under each target pixel, in linear light
// (colour weighted by alpha, alpha averaged as it is).
Image resizeImage(const Image& source, std::uint32_t width, std::uint32_t height);

// The levels below a top level, each half the size of the one above (at least 1), averaged in linear
// light. With keepAlphaCoverage each level's alpha is scaled so that the share of texels at or above
// the alpha-test reference 127 stays that of the top level. With `arriving`, the top level's rows are
// taken as they are decoded; no levels when their decoding fails. At most `mostThreads` threads.
std::vector<Image> buildMipChain(const Image& top, std::uint32_t levels, bool keepAlphaCoverage,
                                 const ArrivingRows* arriving = nullptr, std::size_t mostThreads = SIZE_MAX);

} // namespace d3dx

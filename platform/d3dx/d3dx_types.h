#pragma once
#include "platform/d3d/d3d_types.h"
#include <cstdint>

namespace d3dx {

// "Take the default" for sizes, mip levels and filters.
constexpr std::uint32_t D3DX_DEFAULT = 0xFFFFFFFF;

// Filter values as the platform numbers them; only the low byte names the filter.
constexpr std::uint32_t D3DX_FILTER_NONE = 1;
constexpr std::uint32_t D3DX_FILTER_POINT = 2;
constexpr std::uint32_t D3DX_FILTER_LINEAR = 3;
constexpr std::uint32_t D3DX_FILTER_TRIANGLE = 4;
constexpr std::uint32_t D3DX_FILTER_BOX = 5;
// Our addition for the mip filter: scale each level's alpha so that as many texels pass an alpha
// test at 127 as in the top level, so cut-out textures do not thin out in the distance. Not part of
// D3DX_DEFAULT, which has every bit set.
constexpr std::uint32_t D3DX_FILTER_KEEP_ALPHA_COVERAGE = 1u << 24;

enum ImageFileFormat : std::uint32_t {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
};

struct ImageInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 1;
    std::uint32_t mipLevels = 1;
    d3d::Format format = d3d::D3DFMT_UNKNOWN;
    ImageFileFormat imageFileFormat = D3DXIFF_BMP;
};

struct Vector2 {
    float x = 0, y = 0;
};
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// Fill callback: out colour for the texel at coordinate (its centre, 0..1) with the given texel size.
using Fill2D = void (*)(Vector4* out, const Vector2* texelCoordinate, const Vector2* texelSize, void* data);

} // namespace d3dx

#pragma once
#include "platform/d3d/texture.h"
#include "platform/d3dx/d3dx_types.h"

namespace d3dx {

// Calls fill for every texel of every level with the texel's centre (0..1) and size; the colour
// goes to the level's format by rounding each channel to 8 bits.
d3d::HRESULT fillTexture(d3d::Texture* texture, Fill2D fill, void* data);

} // namespace d3dx

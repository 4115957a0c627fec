#pragma once
#include "platform/d3d/texture.h"
#include "platform/d3dx/d3dx_types.h"
#include <string_view>

namespace d3dx {

// Writes the texture with all levels; only D3DXIFF_DDS is supported. The file replaces an existing
// one only once it is complete, so a failed write leaves the old file as it was.
d3d::HRESULT saveTextureToFile(std::string_view path, ImageFileFormat fileFormat, d3d::Texture* texture,
                               const void* palette);

} // namespace d3dx

#pragma once
#include "editor/model/texture_entry.h"
#include "platform/d3d/device.h"
#include "platform/d3d/texture.h"

#include <cstdint>
#include <string_view>

// A transparent entry's BMP picture takes the colour-key way instead of the picture decoders.
bool usesColourKey(const TextureEntry& entry);

// A texture of the BMP at path (any size, 32-bit pixels) with the key colour 0xRRGGBB made
// transparent, every level filled from the picture. E_FAIL when the file is not such a BMP, else the
// result of making the texture (E_OUTOFMEMORY among them); the texture only on S_OK.
d3d::HRESULT createColourKeyedTexture(std::string_view path, std::uint32_t keyColour, d3d::Device* device,
                                      d3d::Format format, d3d::Pool pool, d3d::Texture** texture);

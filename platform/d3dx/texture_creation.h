#pragma once
#include "platform/d3d/texture.h"
#include "platform/d3dx/d3dx_types.h"
#include "platform/win/file_system.h"
#include <cstdint>
#include <span>
#include <string_view>

namespace d3d {
class Device;
}

namespace d3dx {

// Textures live in memory, so the device may be null (conversion without a screen). With a device,
// a texture outside the scratch pool is made no larger than the device's largest texture sides.

// An empty texture. Mip levels 0 or D3DX_DEFAULT: the full chain; format D3DFMT_UNKNOWN: A8R8G8B8.
d3d::HRESULT createTexture(d3d::Device* device, std::uint32_t width, std::uint32_t height,
                           std::uint32_t mipLevels, std::uint32_t usage, d3d::Format format, d3d::Pool pool,
                           d3d::Texture** texture);

// A texture of a picture file (BMP, PNG, JPEG, TGA, DDS). Width and height 0 or D3DX_DEFAULT: the
// picture's own; mip levels 0 or D3DX_DEFAULT: the full chain; format D3DFMT_UNKNOWN: the file's
// (X8R8G8B8 or A8R8G8B8 for pictures). A colour key other than 0 turns pixels of that ARGB value
// into transparent black. D3DX_FILTER_KEEP_ALPHA_COVERAGE in the mip filter keeps alpha-test coverage.
d3d::HRESULT createTextureFromFileInMemoryEx(d3d::Device* device, std::span<const std::uint8_t> file,
                                             std::uint32_t width, std::uint32_t height,
                                             std::uint32_t mipLevels, std::uint32_t usage, d3d::Format format,
                                             d3d::Pool pool, std::uint32_t filter, std::uint32_t mipFilter,
                                             std::uint32_t colourKey, ImageInfo* sourceInfo, void* palette,
                                             d3d::Texture** texture);
// From a file's bytes already read, given up as soon as the picture is decoded.
d3d::HRESULT createTextureFromFileBytesEx(d3d::Device* device, win::Bytes file, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage,
                                          d3d::Format format, d3d::Pool pool, std::uint32_t mipFilter,
                                          std::uint32_t colourKey, ImageInfo* sourceInfo,
                                          d3d::Texture** texture);
d3d::HRESULT createTextureFromFileEx(d3d::Device* device, std::string_view path, std::uint32_t width,
                                     std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage,
                                     d3d::Format format, d3d::Pool pool, std::uint32_t filter,
                                     std::uint32_t mipFilter, std::uint32_t colourKey, ImageInfo* sourceInfo,
                                     void* palette, d3d::Texture** texture);
// The defaults: the picture's size, full chain, the file's format, managed pool.
d3d::HRESULT createTextureFromFile(d3d::Device* device, std::string_view path, d3d::Texture** texture);

} // namespace d3dx

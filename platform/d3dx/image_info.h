#pragma once
#include "platform/d3dx/d3dx_types.h"
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace d3dx {

// The kind of picture file by its first bytes; TGA, which has no signature, by a header that holds.
std::optional<ImageFileFormat> detectFileFormat(std::span<const std::uint8_t> file);

// Width, height, format and levels from the file's headers alone; nothing decoded.
std::optional<ImageInfo> readImageInfo(std::span<const std::uint8_t> file);

d3d::HRESULT getImageInfoFromFileInMemory(std::span<const std::uint8_t> file, ImageInfo* info);
d3d::HRESULT getImageInfoFromFile(std::string_view path, ImageInfo* info);

} // namespace d3dx

#pragma once
#include "editor/model/texture_entry.h"
#include "platform/d3d/d3d_types.h"
#include "platform/d3d/texture.h"
#include <optional>
#include <string_view>

// The texture format a body file's "Format" text asks for; A8R8G8B8 for none or an unknown text.
d3d::Format textureFormatFromText(std::optional<std::string_view> text);

// Pictures with a longer side are not converted: their levels alone would take gigabytes.
constexpr std::uint32_t kMaxConversionSide = 8192;

// The texture that the conversion writes: the entry's picture in the format with a full mip chain,
// in the scratch pool (one reference for the caller), or none when the picture cannot be read or is
// too large to convert.
d3d::Texture* convertedTexture(const TextureEntry& entry, d3d::Device* device, d3d::Format format);

// The same texture as convertedTexture, made from the levels of `painted` instead of the file:
// the preview's texture of the entry's picture as it is on disk, which the picture decoders have
// already given the full chain the conversion would build (8-bit levels of the picture's size, no
// colour key, no alpha coverage kept). Spares decoding the picture and building the chain a second
// time; none where those texels would not be the same, and then the file is to be converted.
d3d::Texture* convertedFromPainted(const TextureEntry& entry, const d3d::Texture& painted, d3d::Format format);

enum class ConversionResult { converted, unreadablePicture, pictureTooLarge, outOfMemory, writeFailed };

// Converts the entry's picture into a DDS file of the format at target, with a full mip chain. A
// transparent entry's BMP goes through the colour key; anything else through the picture decoders.
// A picture with a side above kMaxConversionSide is refused from its header, before it is decoded.
// The old target stays as it was unless the new file was written completely.
ConversionResult convertPicture(const TextureEntry& entry, d3d::Device* device, std::string_view target,
                                std::optional<std::string_view> format);

// Converts the entry's picture into ddsFileName(directory, entry.id).
bool convertTexture(const TextureEntry& entry, d3d::Device* device, std::string_view directory,
                    std::optional<std::string_view> format);

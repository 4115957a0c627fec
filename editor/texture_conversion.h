#pragma once
#include "editor/model/texture_entry.h"
#include "platform/d3d/d3d_types.h"
#include "platform/d3d/texture.h"
#include <optional>
#include <string_view>

// The texture format a body file's "Format" text asks for; A8R8G8B8 for none or an unknown text.
d3d::Format textureFormatFromText(std::optional<std::string_view> text);

// The texture that the conversion writes: the entry's picture in the format with a full mip chain,
// in the scratch pool (one reference for the caller), or none when the picture cannot be read.
d3d::Texture* convertedTexture(const TextureEntry& entry, d3d::Device* device, d3d::Format format);

enum class ConversionResult { converted, unreadablePicture, writeFailed };

// Converts the entry's picture into a DDS file of the format at target, with a full mip chain. A
// transparent entry's BMP goes through the colour key; anything else through the picture decoders.
// The old target stays as it was unless the new file was written completely.
ConversionResult convertPicture(const TextureEntry& entry, d3d::Device* device, std::string_view target,
                                std::optional<std::string_view> format);

// Converts the entry's picture into ddsFileName(directory, entry.id).
bool convertTexture(const TextureEntry& entry, d3d::Device* device, std::string_view directory,
                    std::optional<std::string_view> format);

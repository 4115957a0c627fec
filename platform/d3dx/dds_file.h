#pragma once
#include "platform/d3d/texture.h"
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace d3dx {

// A DDS file as read: the format, the top level's size and a view of each level's bytes in the file.
struct DdsFile {
    d3d::Format format = d3d::D3DFMT_UNKNOWN;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::span<const std::uint8_t>> levels;
};

// Reads the header alone (levels left empty) or the whole file; nothing when the file is not a 2D DDS
// texture of a format we hold or when it is shorter than its levels.
std::optional<DdsFile> readDdsHeader(std::span<const std::uint8_t> file, std::uint32_t* mipLevels = nullptr);
std::optional<DdsFile> readDds(std::span<const std::uint8_t> file);

// The texture as a DDS file with the classic 124-byte header and all its levels.
std::vector<std::uint8_t> writeDds(const d3d::Texture& texture);

} // namespace d3dx

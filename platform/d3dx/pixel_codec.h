#pragma once
#include "platform/d3d/d3d_types.h"
#include "platform/d3dx/arriving_rows.h"
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace d3dx {

// One level between four-byte RGBA pixels (rows top first) and a texture format's bytes. DXT goes
// through our block fits (colour_block_fit, alpha_block_fit), blocks spread over the cores the
// process may use; DXT2 and DXT4 hold premultiplied colour; A1R5G5B5 cuts alpha at half. With
// `arriving`, each piece waits for its rows, and is left out once their decoding has failed.
void encodeLevel(d3d::Format format, std::span<const std::uint8_t> rgba, std::uint32_t width,
                 std::uint32_t height, std::span<std::uint8_t> out, const ArrivingRows* arriving = nullptr);
// Several levels at once, so that the blocks of small levels share the cores with the large ones.
struct LevelToEncode {
    std::span<const std::uint8_t> rgba;
    std::uint32_t width, height;
    std::span<std::uint8_t> out;
    const ArrivingRows* arriving = nullptr;
};
void encodeLevels(d3d::Format format, std::span<const LevelToEncode> levels);
// Where red, green, blue and alpha lie in a pixel of a format of four bytes that holds each channel
// in a byte of its own (-1 for one it lacks, which reads as 255); none for other formats.
std::optional<std::array<int, 4>> byteChannels(d3d::Format format);
std::vector<std::uint8_t> decodeLevel(d3d::Format format, std::span<const std::uint8_t> bytes,
                                      std::uint32_t width, std::uint32_t height);

} // namespace d3dx

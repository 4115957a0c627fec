#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// A picture as the BMP reader gives it: rows of 3-byte (red, green, blue) or 4-byte (red, green,
// blue, alpha) pixels.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// readBmp flags.
constexpr unsigned kBmpTopDown = 1;  // row 0 is the top row (else the bottom row)
constexpr unsigned kBmpPacked24 = 2; // 24-bit rows of width x 3 bytes (else padded to 4 bytes)
constexpr unsigned kBmpAnySize = 4;  // else both sides must be powers of two
constexpr unsigned kBmp32Bit = 8;    // 4 bytes per pixel, alpha 255

// Reads an uncompressed 1, 4, 8 or 24-bit BMP file. The picture is emptied first and filled only on
// success. The call also records whether it asked for 32-bit pixels, which applyColourKey needs.
bool readBmp(std::string_view path, unsigned flags, Picture* picture);
// The same for a file already in memory.
bool readBmpFromMemory(std::span<const std::uint8_t> file, unsigned flags, Picture* picture);

// Makes the pixels of the key colour transparent, each taking the average colour of its nearest
// opaque neighbours (up to 9 pixels away along its row and column). Acts only on a 32-bit picture
// from the most recent readBmp.
void applyColourKey(Picture& picture, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

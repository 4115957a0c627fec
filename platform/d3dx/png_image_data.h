#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace d3dx {

// Rows between two reports of the rows finished: a block row of four, so that waiting encoders
// start as soon as theirs is in.
constexpr std::uint32_t kPngRowsPerReport = 4;

// What a PNG's header says of a picture whose image data is read in one piece: 8 bits per sample,
// not interlaced, no transparent colour (a palette's alphas are in its table).
struct PlainPng {
    std::uint32_t width = 0, height = 0;
    std::uint32_t samples = 0; // per pixel: 1 grey or palette index, 2 grey and alpha, 3 RGB, 4 RGBA
    bool paletted = false;
    // RGBA per index, as libpng expands it: black past the palette, opaque past the tRNS alphas.
    std::array<std::uint8_t, 256 * 4> palette{};
};

// The rows as stored, each behind its filter byte.
std::size_t plainRowBytes(const PlainPng& png);

// Inflates the image data in one piece at the end of rgba and unfilters it into its first
// width * height * 4 bytes, telling `arrived` how many rows are finished now and then: libpng
// inflates row by row and takes two to three times as long. False, with nothing reported, unless
// rgba holds the rows as stored (plainRowBytes: three samples or fewer always fit, RGBA needs a
// byte more per row), the IDAT chunks follow one another with sound CRCs, hold one stream of
// exactly the picture's rows with known filters, compressed at least 2:1, and are followed by
// ancillary chunks and the end chunk only; libpng then reads the file and decides (it accepts some
// of those, a stream with bytes after its end for one).
bool decodePlainPng(std::span<const std::uint8_t> file, const PlainPng& png, std::span<std::uint8_t> rgba,
                    const std::function<void(std::uint32_t)>& arrived);

} // namespace d3dx

#pragma once
#include "platform/d3dx/image.h"
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Picture files built in code for the decoding and conversion tests.
namespace picture_files {

// Little-endian bytes appended to a string.
struct Bytes {
    std::string data;
    Bytes& u8(std::uint32_t v);
    Bytes& u16(std::uint32_t v);
    Bytes& u32(std::uint32_t v);
    Bytes& raw(const std::string& bytes);
};

// A deterministic picture: smooth gradients with some detail; alpha a ramp when withAlpha.
d3dx::Image pattern(std::uint32_t width, std::uint32_t height, bool withAlpha);
d3dx::Image solid(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                  std::uint8_t a = 255);

// A BMP: 14-byte file header, an info header of headerSize bytes (40 or more; masks at 40 when given
// and the header is longer), then palette (0x00RRGGBB entries), then the stored rows as given.
struct BmpLayout {
    std::int32_t width = 0;
    std::int32_t height = 0; // negative: top row first
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;
    std::vector<std::uint32_t> palette;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> masks; // red, green, blue[, alpha]
    std::string rows;
};
std::string bmp(const BmpLayout& layout);
// Stored 24-bit rows (blue, green, red, padded to 4 bytes) of a picture, in file order.
std::string bmpRows24(const d3dx::Image& image, bool bottomUp);
// A 24-bit bottom-up BMP of the picture.
std::string bmp24(const d3dx::Image& image);

// A PNG with the given colour type and depth from rows in PNG's own packing.
struct PngLayout {
    std::uint32_t width = 0, height = 0;
    int colourType = 6;
    int depth = 8;
    bool interlaced = false;
    std::vector<std::uint8_t> rows;         // height rows, each packed as the type and depth say
    std::vector<std::uint32_t> palette;     // 0x00RRGGBB
    std::vector<std::uint8_t> transparency; // tRNS: alphas for a palette
    int filter = 0;                         // PNG_FILTER_NONE ... PNG_FILTER_PAETH for every row; 0: libpng's choice
};
std::string png(const PngLayout& layout);
// A PNG of an 8-bit, not interlaced picture: signature and header, then the chunks as given.
std::string pngOfChunks(std::uint32_t width, std::uint32_t height, int colourType, const std::string& chunks);
// One chunk: length, type, data and CRC.
std::string pngChunk(const char* type, const std::string& data);
// The picture as libpng reads it row by row, expanded to RGBA like the decoder does, or nothing
// where libpng refuses the file: the decoder's reference.
std::optional<d3dx::Image> pngAsLibpngReadsIt(std::span<const std::uint8_t> file);
// An 8-bit RGBA PNG of the picture.
std::string pngRgba(const d3dx::Image& image);

std::string jpeg(const d3dx::Image& image, bool grey, int quality);

// A TGA: 18-byte header, colour map, then the data as given.
struct TgaLayout {
    std::uint8_t imageType = 2;
    std::uint16_t width = 0, height = 0;
    std::uint8_t pixelDepth = 24;
    std::uint8_t descriptor = 0; // bit 5: top row first; low bits: alpha bits
    std::uint8_t mapDepth = 0;
    std::string colourMap; // mapLength entries of mapDepth bits
    std::uint16_t mapLength = 0;
    std::string data;
};
std::string tga(const TgaLayout& layout);

} // namespace picture_files

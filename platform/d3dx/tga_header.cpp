/*
 * Parses a TGA header and accepts it only if the bytes after it can hold the declared picture, so
 * that a short file is refused before its pixels are decoded. The alpha and format queries work on
 * a header accepted this way and do not check its fields again.
 */
#include "platform/d3dx/tga_header.h"
#include "platform/base/byte_reader.h"
#include "platform/d3dx/image.h"

namespace d3dx {
namespace {

// Walks the packets: a run packet is one value for up to 128 pixels, a raw packet that many values.
bool runsHoldPixels(std::span<const std::uint8_t> data, std::uint64_t pixels, std::uint64_t pixelBytes) {
    std::uint64_t covered = 0, at = 0;
    // The last packet may run past the final pixel and is still accepted; data that ends before
    // the pixels are covered is not.
    while (covered < pixels) {
        if (at >= data.size())
            return false;
        const std::uint8_t packet = data[at++];
        // The low seven bits hold the count less one. With 3-byte pixels, 0x83 is a run of 4
        // pixels taking 3 more bytes, while 0x03 is 4 raw pixels taking 12.
        const std::uint64_t count = (packet & 0x7F) + 1;
        at += packet & 0x80 ? pixelBytes : count * pixelBytes;
        if (at > data.size())
            return false;
        covered += count;
    }
    return true;
}

} // namespace

std::optional<TgaHeader> readTgaHeader(std::span<const std::uint8_t> file) {
    ByteReader reader(file);
    TgaHeader h;
    if (!reader.readU8(h.idLength) || !reader.readU8(h.colourMapType) || !reader.readU8(h.imageType) ||
        !reader.readU16(h.mapFirst) || !reader.readU16(h.mapLength) || !reader.readU8(h.mapDepth) || !reader.skip(4) ||
        !reader.readU16(h.width) || !reader.readU16(h.height) || !reader.readU8(h.pixelDepth) || !reader.readU8(h.descriptor))
        return std::nullopt;
    // Type 10 is 8 + 2: run-length data of kind 2, true colour. Kind 1 is colour-mapped and kind 3
    // is grey.
    const std::uint8_t kind = h.imageType & 7;
    const bool rle = (h.imageType & 8) != 0;
    if (h.width == 0 || h.height == 0 || h.width > kMaxPictureSide || h.height > kMaxPictureSide || kind < 1 || kind > 3 || (h.imageType & ~11) != 0 ||
        h.colourMapType > 1)
        return std::nullopt;
    if (kind == 1) {
        if (h.colourMapType != 1 || (h.pixelDepth != 8 && h.pixelDepth != 16) ||
            (h.mapDepth != 15 && h.mapDepth != 16 && h.mapDepth != 24 && h.mapDepth != 32) ||
            h.mapLength == 0)
            return std::nullopt;
    } else if (kind == 2) {
        if (h.pixelDepth != 15 && h.pixelDepth != 16 && h.pixelDepth != 24 && h.pixelDepth != 32)
            return std::nullopt;
    } else if (h.pixelDepth != 8 && h.pixelDepth != 16) {
        return std::nullopt;
    }
    // Depths round up to whole bytes, so a 15-bit entry takes 2. A map is counted for every kind,
    // since its bytes come before the pixels even where they do not use it.
    const std::uint64_t mapBytes = h.colourMapType ? std::uint64_t{h.mapLength} * ((h.mapDepth + 7) / 8) : 0;
    const std::uint64_t dataStart = 18 + std::uint64_t{h.idLength} + mapBytes;
    if (dataStart > file.size())
        return std::nullopt;
    const std::uint64_t available = file.size() - dataStart;
    // Two 16-bit sides times the pixel size can exceed 32 bits, hence the 64-bit arithmetic.
    const std::uint64_t pixels = std::uint64_t{h.width} * h.height;
    const std::uint64_t pixelBytes = (h.pixelDepth + 7) / 8;
    // Plain data must all be there; a run covers at most 128 pixels per packet byte and value.
    if (!rle && pixels * pixelBytes > available)
        return std::nullopt;
    if (rle && !runsHoldPixels(file.subspan(dataStart), pixels, pixelBytes))
        return std::nullopt;
    return h;
}

bool tgaHasAlpha(const TgaHeader& h) {
    // Colour-mapped pixels are indices, so their alpha can only come from the map's entries. The
    // descriptor's low four bits count the alpha bits; at 0 the fourth byte means nothing.
    const std::uint8_t depth = (h.imageType & 7) == 1 ? h.mapDepth : h.pixelDepth;
    return (h.imageType & 7) != 3 && depth == 32 && (h.descriptor & 15) != 0;
}

d3d::Format tgaFormat(const TgaHeader& h) {
    switch (h.imageType & 7) {
    case 1:
        return d3d::D3DFMT_P8;
    case 3:
        return h.pixelDepth == 16 ? d3d::D3DFMT_A8L8 : d3d::D3DFMT_L8;
    default:
        if (h.pixelDepth == 32)
            return tgaHasAlpha(h) ? d3d::D3DFMT_A8R8G8B8 : d3d::D3DFMT_X8R8G8B8;
        if (h.pixelDepth == 24)
            return d3d::D3DFMT_R8G8B8;
        // Depths 15 and 16 both end here.
        return d3d::D3DFMT_X1R5G5B5;
    }
}

} // namespace d3dx

/*
 * Reads a BMP file's headers and accepts them only when they agree with each other and with the
 * real file size. Each check prepares the next: the sides are bounded before they are multiplied,
 * the bit depth is settled before masks and palette are read, and the end of the headers is known
 * before the palette is placed. The decoder relies on the result for its table and row arithmetic.
 * A separate function maps an accepted header to the pixel format that is reported.
 */
#include "platform/d3dx/bmp_header.h"
#include "platform/base/byte_reader.h"
#include "platform/d3dx/image.h"
#include <algorithm>

namespace d3dx {

std::uint64_t bmpStoredRowSize(std::uint64_t width, std::uint32_t bitsPerPixel) {
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which (72 + 31) / 32
    // * 4 makes 12 bytes.
    return (width * bitsPerPixel + 31) / 32 * 4;
}

namespace {

bool readMasks(ByteReader& reader, BmpHeader& header, bool withAlpha) {
    if (!reader.readU32(header.redMask) || !reader.readU32(header.greenMask) || !reader.readU32(header.blueMask))
        return false;
    // When alpha is not read, its mask keeps the zero that setDefaultMasks gave it.
    return !withAlpha || reader.readU32(header.alphaMask);
}

// Masks for files that bring none: 5:5:5 for 16 bits, 8:8:8 for 32. Masks read later overwrite
// them, so this has to run first.
void setDefaultMasks(BmpHeader& header) {
    if (header.bitsPerPixel == 16) {
        header.redMask = 0x7C00;
        header.greenMask = 0x03E0;
        header.blueMask = 0x001F;
    } else if (header.bitsPerPixel == 32) {
        header.redMask = 0xFF0000;
        header.greenMask = 0xFF00;
        header.blueMask = 0xFF;
    }
    header.alphaMask = 0;
}

// Besides pairing depth with compression, this limits the depths that reach the palette's shift
// and the decoder's switch, whose default case expects only 16 or 32.
bool validBitsFor(const BmpHeader& header) {
    switch (header.compression) {
    case kBmpRgb:
        return header.bitsPerPixel == 1 || header.bitsPerPixel == 4 || header.bitsPerPixel == 8 ||
               header.bitsPerPixel == 16 || header.bitsPerPixel == 24 || header.bitsPerPixel == 32;
    case kBmpRle8:
        return header.bitsPerPixel == 8 && !header.topDown;
    case kBmpRle4:
        return header.bitsPerPixel == 4 && !header.topDown;
    case kBmpBitfields:
    case kBmpAlphaBitfields:
        return header.bitsPerPixel == 16 || header.bitsPerPixel == 32;
    default:
        return false;
    }
}

// The pixel data must be in the file before anything of the declared size is allocated. A run-length
// file can describe a large picture in few bytes, but never more than 255 pixels per two bytes
// (jumps aside), so a file far below that is refused too.
bool fileHoldsPixels(const BmpHeader& header, std::size_t fileSize) {
    // Also keeps the unsigned subtraction below from wrapping.
    if (header.pixelOffset > fileSize)
        return false;
    const std::uint64_t available = fileSize - header.pixelOffset;
    // With 100 bytes of data the limit is 102 * 256 = 26112 pixels, so 160 x 160 passes and 200 x
    // 200 does not.
    if (header.compression == kBmpRle8 || header.compression == kBmpRle4)
        return std::uint64_t{header.width} * header.height <= (available + 2) * 256;
    return bmpStoredRowSize(header.width, header.bitsPerPixel) * header.height <= available;
}

// The size fields of a core (12-byte) or info (40 bytes and more) header, signed as stored.
struct HeaderFields {
    // In 64 bits even the lowest 32-bit height can be negated without overflow.
    std::int64_t width = 0, height = 0;
    std::uint16_t planes = 0;
    std::uint32_t coloursUsed = 0;
};

bool readHeaderFields(ByteReader& reader, std::uint32_t headerSize, BmpHeader& header, HeaderFields& fields) {
    // The sides are unsigned 16-bit here, so such a picture is never top-down, and its compression
    // stays at the default kBmpRgb.
    if (headerSize == 12) {
        std::uint16_t w = 0, h = 0;
        if (!reader.readU16(w) || !reader.readU16(h) || !reader.readU16(fields.planes) ||
            !reader.readU16(header.bitsPerPixel))
            return false;
        fields.width = w;
        fields.height = h;
        header.coreHeader = true;
        return true;
    }
    if (headerSize < 40 || headerSize > 1024)
        return false;
    std::int32_t w = 0, h = 0;
    // These are read only to move the reader on. It ends 40 bytes into the header, where longer
    // headers keep their masks.
    std::uint32_t imageSize = 0, xDensity = 0, yDensity = 0, important = 0;
    if (!reader.readI32(w) || !reader.readI32(h) || !reader.readU16(fields.planes) ||
        !reader.readU16(header.bitsPerPixel) || !reader.readU32(header.compression) || !reader.readU32(imageSize) ||
        !reader.readU32(xDensity) || !reader.readU32(yDensity) || !reader.readU32(fields.coloursUsed) ||
        !reader.readU32(important))
        return false;
    fields.width = w;
    fields.height = h;
    return true;
}

// Bit fields after the header (behind a 40-byte header they follow it, and afterHeader moves past
// them), or a version 4 or 5 header's alpha for plain 32-bit pixels.
bool readChannelMasks(ByteReader& reader, std::uint32_t headerSize, BmpHeader& header, std::size_t& afterHeader) {
    if (header.compression == kBmpBitfields || header.compression == kBmpAlphaBitfields) {
        const bool withAlpha = header.compression == kBmpAlphaBitfields || headerSize >= 56;
        if (headerSize == 40 && !readMasks(reader, header, withAlpha))
            return false;
        // Here the masks are part of the header, so afterHeader already counts them.
        if (headerSize >= 52 && !readMasks(reader, header, withAlpha))
            return false;
        if (headerSize == 40)
            afterHeader += withAlpha ? 16 : 12;
        // With no colour mask at all every pixel would decode to black.
        return header.redMask != 0 || header.greenMask != 0 || header.blueMask != 0;
    }
    if (headerSize >= 56 && header.bitsPerPixel == 32 && header.compression == kBmpRgb) {
        // Read into a local array because only alpha is taken from here; the colour masks keep
        // their defaults.
        std::uint32_t masks[4] = {};
        for (std::uint32_t& mask : masks)
            if (!reader.readU32(mask))
                return false;
        // Other alpha masks are ignored, and the picture then decodes as opaque.
        if (masks[3] == 0xFF000000)
            header.alphaMask = masks[3];
    }
    return true;
}

// Where the palette of a picture of up to 8 bits lies and how many entries it has; false when the
// file cannot hold it.
bool placePalette(BmpHeader& header, std::uint32_t coloursUsed, std::size_t afterHeader, std::size_t fileSize) {
    // Needs a depth of at most 8, which keeps the count within the decoder's 256 palette entries.
    const std::uint32_t most = 1u << header.bitsPerPixel;
    if (coloursUsed > most)
        return false;
    // A count of zero means a full palette. For a core header it is replaced below: headers ending
    // at 26 with pixels at 74 leave 48 / 3 = 16 entries.
    header.paletteEntries = coloursUsed == 0 ? most : coloursUsed;
    // A core header has no colour count: the palette fills the gap before the pixels.
    if (header.coreHeader && header.pixelOffset > afterHeader)
        header.paletteEntries =
            std::min<std::uint32_t>(most, static_cast<std::uint32_t>((header.pixelOffset - afterHeader) / 3));
    header.paletteOffset = static_cast<std::uint32_t>(afterHeader);
    const std::size_t paletteBytes = std::size_t{header.paletteEntries} * (header.coreHeader ? 3 : 4);
    return afterHeader + paletteBytes <= fileSize;
}

} // namespace

std::optional<BmpHeader> readBmpHeader(std::span<const std::uint8_t> file) {
    ByteReader reader(file);
    std::uint8_t b = 0, m = 0;
    std::uint32_t fileSize = 0, reserved = 0, headerSize = 0;
    BmpHeader header;
    // The size and reserved fields are only stepped over; later checks use the length of the data
    // actually given.
    if (!reader.readU8(b) || !reader.readU8(m) || b != 'B' || m != 'M' || !reader.readU32(fileSize) ||
        !reader.readU32(reserved) || !reader.readU32(header.pixelOffset) || !reader.readU32(headerSize))
        return std::nullopt;
    HeaderFields fields;
    if (!readHeaderFields(reader, headerSize, header, fields))
        return std::nullopt;
    if (fields.planes != 1 || fields.width <= 0 || fields.height == 0)
        return std::nullopt;
    header.topDown = fields.height < 0;
    const std::int64_t height = fields.height < 0 ? -fields.height : fields.height;
    // Checked before the sides are narrowed to 32 bits and multiplied.
    if (fields.width > kMaxPictureSide || height > kMaxPictureSide)
        return std::nullopt;
    header.width = static_cast<std::uint32_t>(fields.width);
    header.height = static_cast<std::uint32_t>(height);
    if (!validBitsFor(header))
        return std::nullopt;

    setDefaultMasks(header);
    // The signature and three 32-bit fields before the info header take 14 bytes. Only part of a
    // long header is read, so its end is compared with the file size separately.
    std::size_t afterHeader = 14 + std::size_t{headerSize};
    if (!readChannelMasks(reader, headerSize, header, afterHeader) || afterHeader > file.size())
        return std::nullopt;
    if (header.bitsPerPixel <= 8 && !placePalette(header, fields.coloursUsed, afterHeader, file.size()))
        return std::nullopt;
    if (!fileHoldsPixels(header, file.size()))
        return std::nullopt;
    return header;
}

d3d::Format bmpFormat(const BmpHeader& header) {
    // At 16 bits alpha decides first, then green; red and blue are not looked at, and any
    // remaining layout is reported as X1R5G5B5. Depths of 1 and 4 bits count as P8, like 8.
    switch (header.bitsPerPixel) {
    case 16:
        if (header.alphaMask == 0x8000)
            return d3d::D3DFMT_A1R5G5B5;
        if (header.alphaMask == 0xF000)
            return d3d::D3DFMT_A4R4G4B4;
        return header.greenMask == 0x07E0 ? d3d::D3DFMT_R5G6B5 : d3d::D3DFMT_X1R5G5B5;
    case 24:
        return d3d::D3DFMT_R8G8B8;
    case 32:
        return header.alphaMask != 0 ? d3d::D3DFMT_A8R8G8B8 : d3d::D3DFMT_X8R8G8B8;
    default:
        return d3d::D3DFMT_P8;
    }
}

} // namespace d3dx

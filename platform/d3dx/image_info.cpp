/*
 * Tells what kind of picture a run of bytes holds and reports its size, format and mip count
 * without decoding any pixels. The two public entry points, for a path and for memory, both end in
 * readImageInfo, which picks the kind with detectFileFormat and then runs that kind's header
 * reader. PNG and JPEG are parsed here, while BMP, TGA and DDS rely on shared header readers. The
 * PNG check goes beyond the header and walks the chunks, so that a damaged file is refused at this
 * stage.
 */
#include "platform/d3dx/image_info.h"
#include "platform/d3dx/bmp_header.h"
#include "platform/base/byte_reader.h"
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/image.h"
#include "platform/d3dx/png_chunks.h"
#include "platform/d3dx/tga_header.h"
#include "platform/win/file_system.h"
#include <array>
#include <cstring>

namespace d3dx {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The caller must have checked that four bytes exist from `at` on.
std::uint32_t bigEndian32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
           b[at + 3];
}

// The depths each colour type allows; libpng refuses any other header, so the picture check must too.
bool validPngDepth(std::uint8_t colourType, std::uint8_t depth) {
    switch (colourType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    // Colour types 2, 4 and 6 arrive here; pngInfo has already refused all others.
    default:
        return depth == 8 || depth == 16;
    }
}

// The inflated size, with each row rounded up to whole bytes: 10 pixels of 1-bit grey take 2
// bytes. The filter byte that PNG puts before each row is left out, so the result errs on the low
// side. colourType indexes a table of seven and must have been checked first.
std::uint64_t pngRawBytes(const ImageInfo& info, std::uint8_t colourType, std::uint8_t depth) {
    static constexpr std::uint8_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const std::uint64_t rowBits = std::uint64_t{info.width} * kChannels[colourType] * depth;
    return (rowBits + 7) / 8 * info.height;
}

// Walks the chunks the way the decoder will read them, without inflating anything: each chunk
// must lie inside the file, every critical chunk's CRC must hold (libpng only drops an ancillary
// chunk with a bad CRC), and there must be image data before the end chunk.
bool pngChunksReadable(std::span<const std::uint8_t> file, std::uint8_t colourType) {
    bool palette = false, imageData = false;
    PngChunkReader chunks(file);
    while (const std::optional<PngChunk> chunk = chunks.next()) {
        if (chunk->critical() && !chunk->crcHolds())
            return false;
        if (chunk->is("PLTE"))
            palette = true;
        else if (chunk->is("IDAT")) {
            // Palette pictures need their PLTE chunk before the first image data.
            if (colourType == 3 && !palette)
                return false;
            imageData = true;
        } else if (chunk->is("IEND"))
            return imageData;
    }
    // The chunks ran out before an IEND chunk was met.
    return false;
}

std::optional<ImageInfo> pngInfo(std::span<const std::uint8_t> file) {
    // Signature, then the IHDR chunk: length 13, type, width, height, depth, colour type.
    if (file.size() < 8 + 8 + 13 || std::memcmp(file.data() + 12, "IHDR", 4) != 0 ||
        bigEndian32(file, 8) != 13)
        return std::nullopt;
    ImageInfo info;
    info.imageFileFormat = D3DXIFF_PNG;
    // IHDR data starts at byte 16: width at 16, height at 20, depth at 24, colour type at 25, then
    // compression, filter and interlace methods at 26 to 28. The size check above asks for 29
    // bytes, just enough to reach the last of them.
    info.width = bigEndian32(file, 16);
    info.height = bigEndian32(file, 20);
    const std::uint8_t depth = file[24], colourType = file[25];
    if (info.width == 0 || info.height == 0 || info.width > kMaxPictureSide || info.height > kMaxPictureSide)
        return std::nullopt;
    switch (colourType) {
    case 0:
        info.format = d3d::D3DFMT_L8;
        break;
    case 2:
        info.format = d3d::D3DFMT_R8G8B8;
        break;
    case 3:
        info.format = d3d::D3DFMT_P8;
        break;
    case 4:
        info.format = d3d::D3DFMT_A8L8;
        break;
    case 6:
        info.format = d3d::D3DFMT_A8R8G8B8;
        break;
    default:
        return std::nullopt;
    }
    // PNG defines only method 0 for compression and for filtering; interlace may be 0 (none) or 1
    // (Adam7).
    if (!validPngDepth(colourType, depth) || file[26] != 0 || file[27] != 0 || file[28] > 1)
        return std::nullopt;
    // A 16384 by 16384 picture with 8-bit RGBA needs 1073741824 raw bytes, so a file under 976129
    // bytes is refused. This cheap test comes before the walk over all chunks.
    if (pngRawBytes(info, colourType, depth) > std::uint64_t{file.size()} * kMostPngInflation)
        return std::nullopt;
    if (!pngChunksReadable(file, colourType))
        return std::nullopt;
    return info;
}

// C4, C8 and CC lie inside the frame marker range but mean Huffman tables, a reserved code and
// arithmetic conditioning, so their segments hold no picture size.
bool isStartOfFrame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the marker segments up to the first frame header.
std::optional<ImageInfo> jpegInfo(std::span<const std::uint8_t> file) {
    ByteReader reader(file);
    if (!reader.skip(2))
        return std::nullopt;
    while (true) {
        std::uint8_t prefix = 0, marker = 0;
        if (!reader.readU8(prefix) || prefix != 0xFF || !reader.readU8(marker))
            return std::nullopt;
        // Any number of FF fill bytes may stand before the marker code.
        while (marker == 0xFF)
            if (!reader.readU8(marker))
                return std::nullopt;
        // These markers stand alone with no length field; reading one would swallow the start of
        // the next marker.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        std::span<const std::uint8_t> length;
        // The end of the image or the start of scan data before any frame header means that no
        // size can be found.
        if (marker == 0xD9 || marker == 0xDA || !reader.readView(2, length))
            return std::nullopt;
        // The length counts its own two bytes, so 17 leaves a segment of 15. Anything below 2
        // would make size - 2 wrap around.
        const std::size_t size = std::size_t{length[0]} << 8 | length[1];
        if (size < 2)
            return std::nullopt;
        std::span<const std::uint8_t> segment;
        if (!reader.readView(size - 2, segment))
            return std::nullopt;
        if (!isStartOfFrame(marker))
            continue;
        // Precision, height, width, components: libjpeg decodes 8-bit grey, colour and CMYK only.
        if (segment.size() < 6 || segment[0] != 8 || (segment[5] != 1 && segment[5] != 3 && segment[5] != 4))
            return std::nullopt;
        ImageInfo info;
        info.imageFileFormat = D3DXIFF_JPG;
        // Sizes are big-endian with the height first: bytes 04 38 give 1080.
        info.height = std::uint32_t{segment[1]} << 8 | segment[2];
        info.width = std::uint32_t{segment[3]} << 8 | segment[4];
        info.format = segment[5] == 1 ? d3d::D3DFMT_L8 : d3d::D3DFMT_X8R8G8B8;
        if (info.width == 0 || info.height == 0 || info.width > kMaxPictureSide ||
            info.height > kMaxPictureSide)
            return std::nullopt;
        return info;
    }
}

} // namespace

std::optional<ImageFileFormat> detectFileFormat(std::span<const std::uint8_t> file) {
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M')
        return D3DXIFF_BMP;
    if (file.size() >= 8 && std::memcmp(file.data(), kPngSignature.data(), 8) == 0)
        return D3DXIFF_PNG;
    if (file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF)
        return D3DXIFF_JPG;
    if (file.size() >= 4 && std::memcmp(file.data(), "DDS ", 4) == 0)
        return D3DXIFF_DDS;
    // TGA has no signature at its start, so it is tried last, when the formats with fixed opening
    // bytes have been ruled out.
    if (readTgaHeader(file))
        return D3DXIFF_TGA;
    return std::nullopt;
}

std::optional<ImageInfo> readImageInfo(std::span<const std::uint8_t> file) {
    const std::optional<ImageFileFormat> kind = detectFileFormat(file);
    if (!kind)
        return std::nullopt;
    switch (*kind) {
    case D3DXIFF_BMP: {
        const auto header = readBmpHeader(file);
        if (!header)
            return std::nullopt;
        return ImageInfo{header->width, header->height, 1, 1, bmpFormat(*header), D3DXIFF_BMP};
    }
    case D3DXIFF_PNG:
        return pngInfo(file);
    case D3DXIFF_JPG:
        return jpegInfo(file);
    case D3DXIFF_DDS: {
        std::uint32_t levels = 0;
        const auto dds = readDdsHeader(file, &levels);
        if (!dds)
            return std::nullopt;
        return ImageInfo{dds->width, dds->height, 1, levels, dds->format, D3DXIFF_DDS};
    }
    case D3DXIFF_TGA: {
        // Needs no check: detectFileFormat answers TGA only when this same call on the same bytes
        // has returned a header.
        const auto header = readTgaHeader(file);
        return ImageInfo{header->width, header->height, 1, 1, tgaFormat(*header), D3DXIFF_TGA};
    }
    }
    return std::nullopt;
}

// The caller's info is written only on success and keeps its old content on every error.
d3d::HRESULT getImageInfoFromFileInMemory(std::span<const std::uint8_t> file, ImageInfo* info) {
    if (!info)
        return d3d::D3DERR_INVALIDCALL;
    const std::optional<ImageInfo> read = readImageInfo(file);
    if (!read)
        return d3d::D3DXERR_INVALIDDATA;
    *info = *read;
    return d3d::S_OK;
}

d3d::HRESULT getImageInfoFromFile(std::string_view path, ImageInfo* info) {
    // Tested before the file is read, so a null info costs no disk access and gives the same error
    // whether or not the path exists.
    if (!info)
        return d3d::D3DERR_INVALIDCALL;
    const std::optional<win::Bytes> file = win::readFile(path, kMostPictureFileBytes);
    if (!file)
        return d3d::D3DERR_NOTFOUND;
    return getImageInfoFromFileInMemory(*file, info);
}

} // namespace d3dx

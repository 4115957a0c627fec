/*
 * Converts between DDS file bytes and the formats and levels used here, with one packed header
 * struct serving both directions. For reading, readDdsHeader checks the header and maps its pixel
 * format to a d3d::Format, and readDds then cuts the bytes after it into one view per mip level.
 * For writing, the same struct is filled from a texture and the level bytes are appended
 * unchanged. formatOf and pixelFormatOf mirror each other, so a change to one needs a matching
 * change to the other.
 */
#include "platform/d3dx/dds_file.h"
#include "platform/base/byte_reader.h"
#include "platform/d3d/format_info.h"
#include "platform/d3dx/image.h"
#include <bit>
#include <cstring>

namespace d3dx {
namespace {

constexpr std::uint32_t kMagic = d3d::makeFourCC('D', 'D', 'S', ' ');

constexpr std::uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                        DDSD_PIXELFORMAT = 0x1000, DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000;
constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40;
constexpr std::uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
constexpr std::uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_VOLUME = 0x200000;

// The classic header after the magic, as the file holds it (little-endian, no DX10 extension).
#pragma pack(push, 1)
struct DdsPixelFormat {
    std::uint32_t size, flags, fourCC, rgbBitCount, redMask, greenMask, blueMask, alphaMask;
};
struct DdsHeader {
    std::uint32_t size, flags, height, width, pitchOrLinearSize, depth, mipMapCount;
    std::uint32_t reserved1[11];
    DdsPixelFormat pixelFormat;
    std::uint32_t caps, caps2, caps3, caps4, reserved2;
};
#pragma pack(pop)
static_assert(sizeof(DdsPixelFormat) == 32 && sizeof(DdsHeader) == 124);
static_assert(std::endian::native == std::endian::little, "the header is read and written as it lies in memory");

// A block format's enum value is its fourCC code, so the field is cast straight to d3d::Format and
// kept only if that names a block-compressed format. Other pixels are found by comparing bit count
// and masks with the table, where the first matching entry wins.
d3d::Format formatOf(const DdsPixelFormat& pf) {
    if (pf.flags & DDPF_FOURCC) {
        const auto format = static_cast<d3d::Format>(pf.fourCC);
        return d3d::isBlockCompressed(format) ? format : d3d::D3DFMT_UNKNOWN;
    }
    if (!(pf.flags & DDPF_RGB))
        return d3d::D3DFMT_UNKNOWN;
    // Without the alpha flag the file's alpha mask counts as 0 whatever it holds, so such a file
    // can match only an entry that has no alpha mask.
    const std::uint32_t alpha = pf.flags & DDPF_ALPHAPIXELS ? pf.alphaMask : 0;
    for (const d3d::FormatInfo& info : d3d::formatTable())
        if (info.texture && info.blockBytes == 0 && info.bitsPerPixel == pf.rgbBitCount &&
            info.redMask == pf.redMask && info.greenMask == pf.greenMask && info.blueMask == pf.blueMask &&
            info.alphaMask == alpha)
            return info.format;
    return d3d::D3DFMT_UNKNOWN;
}

DdsPixelFormat pixelFormatOf(const d3d::FormatInfo& info) {
    if (info.blockBytes != 0)
        return {sizeof(DdsPixelFormat), DDPF_FOURCC, info.format, 0, 0, 0, 0, 0};
    return {sizeof(DdsPixelFormat), DDPF_RGB | (info.alphaMask ? DDPF_ALPHAPIXELS : 0), 0, info.bitsPerPixel,
            info.redMask, info.greenMask, info.blueMask, info.alphaMask};
}

} // namespace

std::optional<DdsFile> readDdsHeader(std::span<const std::uint8_t> file, std::uint32_t* mipLevels) {
    ByteReader reader(file);
    std::uint32_t magic = 0;
    DdsHeader header;
    // The header is uninitialised until readBytes succeeds, so its size fields must be tested
    // after that call in this chain.
    if (!reader.readU32(magic) || magic != kMagic || !reader.readBytes(&header, sizeof header) ||
        header.size != sizeof(DdsHeader) || header.pixelFormat.size != sizeof(DdsPixelFormat))
        return std::nullopt;
    const std::uint32_t width = header.width, height = header.height;
    // Cube maps and volumes are refused because readDds expects a single chain of 2D levels after
    // the header.
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        (header.caps2 & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME)))
        return std::nullopt;
    DdsFile dds;
    dds.format = formatOf(header.pixelFormat);
    if (dds.format == d3d::D3DFMT_UNKNOWN)
        return std::nullopt;
    dds.width = width;
    dds.height = height;
    // The count is believed only when its flag is set; a missing flag or a count of 0 means the
    // top level alone. A count beyond the full chain is refused, which also bounds the loop and
    // the shifts in readDds.
    std::uint32_t levels = (header.flags & DDSD_MIPMAPCOUNT) && header.mipMapCount > 0 ? header.mipMapCount : 1;
    if (levels > d3d::fullChainLength(width, height))
        return std::nullopt;
    if (mipLevels)
        *mipLevels = levels;
    return dds;
}

// The views in the result point into the caller's bytes and nothing is copied, so the file buffer
// must outlive the returned DdsFile.
std::optional<DdsFile> readDds(std::span<const std::uint8_t> file) {
    std::uint32_t levels = 0;
    std::optional<DdsFile> dds = readDdsHeader(file, &levels);
    if (!dds)
        return std::nullopt;
    ByteReader reader(file);
    reader.seek(4 + sizeof(DdsHeader));
    // Levels lie back to back from byte 128, largest first, and each side halves but stops at 1:
    // an 8 by 2 picture gives 8x2, 4x1, 2x1 and 1x1. One level that runs past the end fails the
    // whole read.
    for (std::uint32_t i = 0; i < levels; ++i) {
        const std::uint32_t w = std::max(1u, dds->width >> i), h = std::max(1u, dds->height >> i);
        std::span<const std::uint8_t> bytes;
        if (!reader.readView(d3d::levelSize(dds->format, w, h), bytes))
            return std::nullopt;
        dds->levels.push_back(bytes);
    }
    return dds;
}

// The format's table entry is dereferenced unchecked, so the texture's format must have one.
std::vector<std::uint8_t> writeDds(const d3d::Texture& texture) {
    const d3d::FormatInfo& info = *d3d::formatInfo(texture.format());
    const std::uint32_t width = texture.levelWidth(0), height = texture.levelHeight(0);
    const bool compressed = info.blockBytes != 0;
    const std::uint32_t levels = texture.levelCount();
    DdsHeader header{};
    header.size = sizeof header;
    header.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | (levels > 1 ? DDSD_MIPMAPCOUNT : 0) |
                   (compressed ? DDSD_LINEARSIZE : DDSD_PITCH);
    header.height = height;
    header.width = width;
    // The field's meaning depends on the flag set above: the whole top level's size for block
    // formats, the bytes of one row for the others.
    header.pitchOrLinearSize =
        compressed ? d3d::levelSize(info.format, width, height) : d3d::rowPitch(info.format, width);
    header.mipMapCount = levels;
    header.pixelFormat = pixelFormatOf(info);
    header.caps = DDSCAPS_TEXTURE | (levels > 1 ? DDSCAPS_COMPLEX | DDSCAPS_MIPMAP : 0);
    // Sized once: growing by doubling would hold the levels up to three times at the moment it grows.
    std::size_t total = 4 + sizeof header;
    for (std::uint32_t i = 0; i < levels; ++i)
        total += texture.levelBytes(i).size();
    std::vector<std::uint8_t> out(4 + sizeof header);
    out.reserve(total);
    // The low byte goes out first, which spells "DDS " in the file and matches the value that
    // readDdsHeader compares.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(kMagic >> (8 * i));
    std::memcpy(out.data() + 4, &header, sizeof header);
    for (std::uint32_t i = 0; i < levels; ++i) {
        const auto bytes = texture.levelBytes(i);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

} // namespace d3dx

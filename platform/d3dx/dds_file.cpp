#include "platform/d3dx/dds_file.h"
#include "platform/base/byte_reader.h"
#include "platform/d3dx/image.h"
#include <array>

namespace d3dx {
namespace {

constexpr std::uint32_t kMagic = d3d::makeFourCC('D', 'D', 'S', ' ');
constexpr std::uint32_t kHeaderSize = 124, kPixelFormatSize = 32;

constexpr std::uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                        DDSD_PIXELFORMAT = 0x1000, DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000;
constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40;
constexpr std::uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
constexpr std::uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_VOLUME = 0x200000;

struct PixelLayout {
    d3d::Format format;
    std::uint32_t flags, bits, red, green, blue, alpha;
};

// The uncompressed formats by their channel masks.
constexpr std::array<PixelLayout, 6> kLayouts{{
    {d3d::D3DFMT_A8R8G8B8, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {d3d::D3DFMT_X8R8G8B8, DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {d3d::D3DFMT_R5G6B5, DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0},
    {d3d::D3DFMT_A1R5G5B5, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {d3d::D3DFMT_X1R5G5B5, DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0},
    {d3d::D3DFMT_A4R4G4B4, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
}};

d3d::Format formatOf(std::uint32_t flags, std::uint32_t fourCC, std::uint32_t bits, std::uint32_t red,
                     std::uint32_t green, std::uint32_t blue, std::uint32_t alpha) {
    if (flags & DDPF_FOURCC) {
        const auto format = static_cast<d3d::Format>(fourCC);
        return d3d::isBlockCompressed(format) ? format : d3d::D3DFMT_UNKNOWN;
    }
    if (!(flags & DDPF_RGB))
        return d3d::D3DFMT_UNKNOWN;
    if (!(flags & DDPF_ALPHAPIXELS))
        alpha = 0;
    for (const PixelLayout& layout : kLayouts)
        if (layout.bits == bits && layout.red == red && layout.green == green && layout.blue == blue &&
            layout.alpha == alpha)
            return layout.format;
    return d3d::D3DFMT_UNKNOWN;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

std::optional<DdsFile> readDdsHeader(std::span<const std::uint8_t> file, std::uint32_t* mipLevels) {
    ByteReader reader(file);
    std::uint32_t magic = 0, size = 0, flags = 0, height = 0, width = 0, pitch = 0, depth = 0, mips = 0;
    if (!reader.readU32(magic) || magic != kMagic || !reader.readU32(size) || size != kHeaderSize ||
        !reader.readU32(flags) || !reader.readU32(height) || !reader.readU32(width) || !reader.readU32(pitch) ||
        !reader.readU32(depth) || !reader.readU32(mips) || !reader.skip(11 * 4))
        return std::nullopt;
    std::uint32_t pfSize = 0, pfFlags = 0, fourCC = 0, bits = 0, red = 0, green = 0, blue = 0, alpha = 0;
    std::uint32_t caps = 0, caps2 = 0;
    if (!reader.readU32(pfSize) || pfSize != kPixelFormatSize || !reader.readU32(pfFlags) || !reader.readU32(fourCC) ||
        !reader.readU32(bits) || !reader.readU32(red) || !reader.readU32(green) || !reader.readU32(blue) ||
        !reader.readU32(alpha) || !reader.readU32(caps) || !reader.readU32(caps2) || !reader.skip(3 * 4))
        return std::nullopt;
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        (caps2 & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME)))
        return std::nullopt;
    DdsFile dds;
    dds.format = formatOf(pfFlags, fourCC, bits, red, green, blue, alpha);
    if (dds.format == d3d::D3DFMT_UNKNOWN)
        return std::nullopt;
    dds.width = width;
    dds.height = height;
    std::uint32_t levels = (flags & DDSD_MIPMAPCOUNT) && mips > 0 ? mips : 1;
    if (levels > d3d::fullChainLength(width, height))
        return std::nullopt;
    if (mipLevels)
        *mipLevels = levels;
    return dds;
}

std::optional<DdsFile> readDds(std::span<const std::uint8_t> file) {
    std::uint32_t levels = 0;
    std::optional<DdsFile> dds = readDdsHeader(file, &levels);
    if (!dds)
        return std::nullopt;
    ByteReader reader(file);
    reader.seek(4 + kHeaderSize);
    for (std::uint32_t i = 0; i < levels; ++i) {
        const std::uint32_t w = std::max(1u, dds->width >> i), h = std::max(1u, dds->height >> i);
        std::span<const std::uint8_t> bytes;
        if (!reader.readView(d3d::levelSize(dds->format, w, h), bytes))
            return std::nullopt;
        dds->levels.push_back(bytes);
    }
    return dds;
}

std::vector<std::uint8_t> writeDds(const d3d::Texture& texture) {
    const d3d::Format format = texture.format();
    const std::uint32_t width = texture.levelWidth(0), height = texture.levelHeight(0);
    const bool compressed = d3d::isBlockCompressed(format);
    const std::uint32_t levels = texture.levelCount();
    std::vector<std::uint8_t> out;
    put32(out, kMagic);
    put32(out, kHeaderSize);
    put32(out, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | (levels > 1 ? DDSD_MIPMAPCOUNT : 0) |
                   (compressed ? DDSD_LINEARSIZE : DDSD_PITCH));
    put32(out, height);
    put32(out, width);
    put32(out, compressed ? d3d::levelSize(format, width, height) : d3d::rowPitch(format, width));
    put32(out, 0);      // depth
    put32(out, levels); // mip map count
    for (int i = 0; i < 11; ++i)
        put32(out, 0);
    put32(out, kPixelFormatSize);
    if (compressed) {
        put32(out, DDPF_FOURCC);
        put32(out, format);
        for (int i = 0; i < 5; ++i)
            put32(out, 0);
    } else {
        for (const PixelLayout& layout : kLayouts)
            if (layout.format == format) {
                put32(out, layout.flags);
                put32(out, 0);
                put32(out, layout.bits);
                put32(out, layout.red);
                put32(out, layout.green);
                put32(out, layout.blue);
                put32(out, layout.alpha);
            }
    }
    put32(out, DDSCAPS_TEXTURE | (levels > 1 ? DDSCAPS_COMPLEX | DDSCAPS_MIPMAP : 0));
    for (int i = 0; i < 4; ++i)
        put32(out, 0); // caps 2 to 4, reserved
    for (std::uint32_t i = 0; i < levels; ++i) {
        const auto bytes = texture.levelBytes(i);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

} // namespace d3dx

#include "platform/d3dx/pixel_codec.h"
#include "platform/d3d/texture.h"
#include "platform/d3dx/parallel.h"
#include <algorithm>
#include <array>
#include <bit>
#include <squish.h>

namespace d3dx {
namespace {

std::uint32_t quantise(std::uint8_t value, std::uint32_t maximum) {
    return (value * maximum + 127) / 255;
}
// Bit replication, as graphics hardware widens 4, 5 and 6-bit channels.
std::uint8_t expand(std::uint32_t value, std::uint32_t maximum) {
    const int bits = std::bit_width(maximum);
    return static_cast<std::uint8_t>(value << (8 - bits) | value >> (2 * bits - 8));
}

std::uint32_t packPixel(d3d::Format format, const std::uint8_t* p) {
    switch (format) {
    case d3d::D3DFMT_A8R8G8B8:
        return std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    case d3d::D3DFMT_X8R8G8B8:
        return 0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    case d3d::D3DFMT_R5G6B5:
        return quantise(p[0], 31) << 11 | quantise(p[1], 63) << 5 | quantise(p[2], 31);
    case d3d::D3DFMT_A1R5G5B5:
    case d3d::D3DFMT_X1R5G5B5: {
        const bool opaque = format == d3d::D3DFMT_X1R5G5B5 || p[3] >= 128;
        return (opaque ? 0x8000u : 0) | quantise(p[0], 31) << 10 | quantise(p[1], 31) << 5 |
               quantise(p[2], 31);
    }
    case d3d::D3DFMT_A4R4G4B4:
        return quantise(p[3], 15) << 12 | quantise(p[0], 15) << 8 | quantise(p[1], 15) << 4 |
               quantise(p[2], 15);
    default:
        return 0;
    }
}

void unpackPixel(d3d::Format format, std::uint32_t v, std::uint8_t* p) {
    switch (format) {
    case d3d::D3DFMT_A8R8G8B8:
    case d3d::D3DFMT_X8R8G8B8:
        p[0] = static_cast<std::uint8_t>(v >> 16);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v);
        p[3] = format == d3d::D3DFMT_A8R8G8B8 ? static_cast<std::uint8_t>(v >> 24) : 255;
        break;
    case d3d::D3DFMT_R5G6B5:
        p[0] = expand(v >> 11 & 31, 31);
        p[1] = expand(v >> 5 & 63, 63);
        p[2] = expand(v & 31, 31);
        p[3] = 255;
        break;
    case d3d::D3DFMT_A1R5G5B5:
    case d3d::D3DFMT_X1R5G5B5:
        p[0] = expand(v >> 10 & 31, 31);
        p[1] = expand(v >> 5 & 31, 31);
        p[2] = expand(v & 31, 31);
        p[3] = format == d3d::D3DFMT_X1R5G5B5 || (v & 0x8000) ? 255 : 0;
        break;
    case d3d::D3DFMT_A4R4G4B4:
        p[0] = expand(v >> 8 & 15, 15);
        p[1] = expand(v >> 4 & 15, 15);
        p[2] = expand(v & 15, 15);
        p[3] = expand(v >> 12 & 15, 15);
        break;
    default:
        break;
    }
}

int squishFlags(d3d::Format format) {
    const int kind = format == d3d::D3DFMT_DXT1                                 ? squish::kDxt1
                     : format == d3d::D3DFMT_DXT2 || format == d3d::D3DFMT_DXT3 ? squish::kDxt3
                                                                                : squish::kDxt5;
    // No metric is passed: the uniform one minimises the plain colour error that readers see.
    return kind | squish::kColourIterativeClusterFit;
}

bool premultiplied(d3d::Format format) {
    return format == d3d::D3DFMT_DXT2 || format == d3d::D3DFMT_DXT4;
}

// The eight alphas a DXT5 block with these endpoints decodes to, rounded down as the readers do.
std::array<int, 8> alphaPalette(int a0, int a1) {
    std::array<int, 8> palette{a0, a1};
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i)
            palette[1 + i] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i <= 4; ++i)
            palette[1 + i] = ((5 - i) * a0 + i * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    return palette;
}

// Squared error of the best indices for the block's alphas, and those indices packed as the format has them.
std::pair<long, std::uint64_t> fitAlpha(const squish::u8* block, int mask, int a0, int a1) {
    const std::array<int, 8> palette = alphaPalette(a0, a1);
    long error = 0;
    std::uint64_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        if (!(mask & (1 << i)))
            continue;
        int best = 0, bestError = 1 << 20;
        for (int k = 0; k < 8; ++k) {
            const int d = palette[k] - block[i * 4 + 3];
            if (d * d < bestError)
                bestError = d * d, best = k;
        }
        error += bestError;
        indices |= static_cast<std::uint64_t>(best) << (3 * i);
    }
    return {error, indices};
}

// libsquish takes the alpha endpoints from the block's extremes; endpoints moved a little inwards
// often fit the values between better. Keeps squish's block unless a search near the extremes wins.
void refineAlphaDxt5(const squish::u8* block, int mask, std::uint8_t* out) {
    int low = 255, high = 0;
    for (int i = 0; i < 16; ++i)
        if (mask & (1 << i)) {
            low = std::min<int>(low, block[i * 4 + 3]);
            high = std::max<int>(high, block[i * 4 + 3]);
        }
    if (high - low < 8)
        return;
    auto [bestError, bestIndices] = fitAlpha(block, mask, out[0], out[1]);
    int bestA0 = out[0], bestA1 = out[1];
    constexpr int kReach = 6;
    for (int a0 = high; a0 >= std::max(low + 1, high - kReach); --a0)
        for (int a1 = low; a1 <= std::min(a0 - 1, low + kReach); ++a1) {
            const auto [error, indices] = fitAlpha(block, mask, a0, a1);
            if (error < bestError)
                bestError = error, bestIndices = indices, bestA0 = a0, bestA1 = a1;
        }
    out[0] = static_cast<std::uint8_t>(bestA0);
    out[1] = static_cast<std::uint8_t>(bestA1);
    for (int b = 0; b < 6; ++b)
        out[2 + b] = static_cast<std::uint8_t>(bestIndices >> (8 * b));
}

long colourError(const squish::u8* block, int mask, const std::uint8_t* compressed, int flags) {
    squish::u8 decoded[64];
    squish::Decompress(decoded, compressed, flags);
    long error = 0;
    for (int i = 0; i < 16; ++i)
        if (mask & (1 << i))
            for (int c = 0; c < 3; ++c) {
                const int d = decoded[i * 4 + c] - block[i * 4 + c];
                error += d * d;
            }
    return error;
}

// The iterative cluster fit is not always the better one; the plain one is cheap beside it.
void compressColourBestOf(const squish::u8* block, int mask, std::uint8_t* target, int flags) {
    squish::CompressMasked(block, mask, target, flags);
    std::uint8_t plain[16];
    squish::CompressMasked(block, mask, plain,
                           (flags & ~squish::kColourIterativeClusterFit) | squish::kColourClusterFit);
    const std::size_t size = (flags & squish::kDxt1) ? 8 : 16;
    if (colourError(block, mask, plain, flags) < colourError(block, mask, target, flags))
        std::copy_n(plain, size, target);
}

void encodeBlockRow(d3d::Format format, std::span<const std::uint8_t> rgba, std::uint32_t width,
                    std::uint32_t height, std::size_t by, std::span<std::uint8_t> out) {
    const std::uint32_t blocksX = std::max(1u, (width + 3) / 4);
    const std::size_t blockBytes = format == d3d::D3DFMT_DXT1 ? 8 : 16;
    const int flags = squishFlags(format);
    const bool premultiply = premultiplied(format);
    for (std::uint32_t bx = 0; bx < blocksX; ++bx) {
        squish::u8 block[64] = {};
        int mask = 0; // texels past the level's edge take no part
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                const std::uint32_t x = bx * 4 + i, y = static_cast<std::uint32_t>(by) * 4 + j;
                if (x >= width || y >= height)
                    continue;
                mask |= 1 << (j * 4 + i);
                const std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
                squish::u8* q = &block[(j * 4 + i) * 4];
                for (int c = 0; c < 4; ++c)
                    q[c] = p[c];
                if (premultiply)
                    for (int c = 0; c < 3; ++c)
                        q[c] = static_cast<squish::u8>((p[c] * p[3] + 127) / 255);
            }
        std::uint8_t* target = &out[(by * blocksX + bx) * blockBytes];
        compressColourBestOf(block, mask, target, flags);
        if (format == d3d::D3DFMT_DXT4 || format == d3d::D3DFMT_DXT5)
            refineAlphaDxt5(block, mask, target);
    }
}

void encodePixels(d3d::Format format, std::span<const std::uint8_t> rgba, std::uint32_t width,
                  std::uint32_t height, std::span<std::uint8_t> out) {
    const std::size_t bytes = d3d::rowPitch(format, 1);
    for (std::size_t i = 0, n = std::size_t{width} * height; i < n; ++i) {
        const std::uint32_t value = packPixel(format, &rgba[i * 4]);
        for (std::size_t b = 0; b < bytes; ++b)
            out[i * bytes + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
}

std::vector<std::uint8_t> decodeBlocks(d3d::Format format, std::span<const std::uint8_t> bytes,
                                       std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    const std::uint32_t blocksX = std::max(1u, (width + 3) / 4), blocksY = std::max(1u, (height + 3) / 4);
    const std::size_t blockBytes = format == d3d::D3DFMT_DXT1 ? 8 : 16;
    const int flags = squishFlags(format);
    for (std::uint32_t by = 0; by < blocksY; ++by)
        for (std::uint32_t bx = 0; bx < blocksX; ++bx) {
            squish::u8 block[64];
            squish::Decompress(block, &bytes[(std::size_t{by} * blocksX + bx) * blockBytes], flags);
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const std::uint32_t x = bx * 4 + i, y = by * 4 + j;
                    if (x < width && y < height)
                        std::copy_n(&block[(j * 4 + i) * 4], 4, &rgba[(std::size_t{y} * width + x) * 4]);
                }
        }
    if (premultiplied(format))
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            const unsigned a = rgba[i + 3];
            for (int c = 0; c < 3; ++c)
                rgba[i + c] =
                    a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (rgba[i + c] * 255 + a / 2) / a));
        }
    return rgba;
}

} // namespace

void encodeLevels(d3d::Format format, std::span<const LevelToEncode> levels) {
    if (!d3d::isBlockCompressed(format)) {
        parallelFor(levels.size(), [&](std::size_t i) {
            encodePixels(format, levels[i].rgba, levels[i].width, levels[i].height, levels[i].out);
        });
        return;
    }
    // One job per row of blocks over all levels.
    std::vector<std::pair<std::size_t, std::size_t>> jobs;
    for (std::size_t i = 0; i < levels.size(); ++i)
        for (std::size_t by = 0, rows = std::max(1u, (levels[i].height + 3) / 4); by < rows; ++by)
            jobs.emplace_back(i, by);
    parallelFor(jobs.size(), [&](std::size_t j) {
        const LevelToEncode& level = levels[jobs[j].first];
        encodeBlockRow(format, level.rgba, level.width, level.height, jobs[j].second, level.out);
    });
}

void encodeLevel(d3d::Format format, std::span<const std::uint8_t> rgba, std::uint32_t width,
                 std::uint32_t height, std::span<std::uint8_t> out) {
    const LevelToEncode level{rgba, width, height, out};
    encodeLevels(format, std::span(&level, 1));
}

std::vector<std::uint8_t> decodeLevel(d3d::Format format, std::span<const std::uint8_t> bytes,
                                      std::uint32_t width, std::uint32_t height) {
    if (d3d::isBlockCompressed(format))
        return decodeBlocks(format, bytes, width, height);
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    const std::size_t size = d3d::rowPitch(format, 1);
    for (std::size_t i = 0, n = std::size_t{width} * height; i < n; ++i) {
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < size; ++b)
            value |= std::uint32_t{bytes[i * size + b]} << (8 * b);
        unpackPixel(format, value, &rgba[i * 4]);
    }
    return rgba;
}

} // namespace d3dx

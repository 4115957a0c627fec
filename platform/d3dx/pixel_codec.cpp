#include "platform/d3dx/pixel_codec.h"
#include "platform/d3d/block_decompression.h"
#include "platform/d3d/format_info.h"
#include "platform/d3d/texture.h"
#include "platform/d3dx/parallel.h"
#include <algorithm>
#include <array>
#include <bit>
#include <tuple>
#include <squish.h>

namespace d3dx {
namespace {

std::uint32_t quantise(std::uint8_t value, std::uint32_t maximum) {
    return (value * maximum + 127) / 255;
}
// Bit replication, as graphics hardware widens 1, 4, 5 and 6-bit channels.
std::uint8_t expand(std::uint32_t value, std::uint32_t maximum) {
    const int bits = std::bit_width(maximum);
    std::uint32_t widened = 0;
    int filled = 0;
    for (; filled < 8; filled += bits)
        widened = widened << bits | value;
    return static_cast<std::uint8_t>(widened >> (filled - 8));
}

// The four channels of an RGBA pixel and the masks that place them in a stored pixel.
std::array<std::uint32_t, 4> channelMasks(const d3d::FormatInfo& info) {
    return {info.redMask, info.greenMask, info.blueMask, info.alphaMask};
}

// How a format packs RGBA pixels, worked out once per level. Bits outside the channels (the X of
// X8R8G8B8 and X1R5G5B5) are stored as ones.
class PixelPacker {
public:
    explicit PixelPacker(const d3d::FormatInfo& info) {
        const auto masks = channelMasks(info);
        std::uint32_t used = 0;
        for (int c = 0; c < 4; ++c) {
            shifts_[c] = masks[c] != 0 ? std::countr_zero(masks[c]) : 0;
            maxima_[c] = masks[c] >> shifts_[c];
            used |= masks[c];
        }
        const std::uint32_t all = info.bitsPerPixel == 32 ? ~0u : (1u << info.bitsPerPixel) - 1;
        unused_ = all & ~used;
    }
    std::uint32_t operator()(const std::uint8_t* p) const {
        std::uint32_t value = unused_;
        for (int c = 0; c < 4; ++c) // an 8-bit channel takes the byte as it is
            value |= (maxima_[c] == 255 ? p[c] : quantise(p[c], maxima_[c])) << shifts_[c];
        return value;
    }

private:
    std::array<int, 4> shifts_{};
    std::array<std::uint32_t, 4> maxima_{};
    std::uint32_t unused_ = 0;
};

// A format without alpha reads as opaque.
void unpackPixel(const d3d::FormatInfo& info, std::uint32_t v, std::uint8_t* p) {
    const auto masks = channelMasks(info);
    for (int c = 0; c < 4; ++c) {
        if (masks[c] == 0) {
            p[c] = 255;
            continue;
        }
        const int shift = std::countr_zero(masks[c]);
        p[c] = expand((v & masks[c]) >> shift, masks[c] >> shift);
    }
}

int squishFlags(d3d::Format format) {
    // No metric is passed: the uniform one minimises the plain colour error that readers see.
    return d3d::formatInfo(format)->squishFlags | squish::kColourIterativeClusterFit;
}

bool premultiplied(d3d::Format format) {
    return d3d::formatInfo(format)->premultiplied;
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
    const std::size_t blockBytes = d3d::formatInfo(format)->blockBytes;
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
        if (flags & squish::kDxt5)
            refineAlphaDxt5(block, mask, target);
    }
}

// Pixels [first, first + count) of a level.
void encodePixels(d3d::Format format, std::span<const std::uint8_t> rgba, std::size_t first, std::size_t count,
                  std::span<std::uint8_t> out) {
    const d3d::FormatInfo& info = *d3d::formatInfo(format);
    const PixelPacker pack(info);
    const std::size_t bytes = info.bitsPerPixel / 8;
    for (std::size_t i = first; i < first + count; ++i) {
        const std::uint32_t value = pack(&rgba[i * 4]);
        for (std::size_t b = 0; b < bytes; ++b)
            out[i * bytes + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
}

std::vector<std::uint8_t> decodeBlocks(d3d::Format format, std::span<const std::uint8_t> bytes,
                                       std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgba = d3d::decompressBlocks(format, bytes, width, height);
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
        // One job per piece of kUnitsPerThread pixels over all levels.
        std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> pieces; // level, first, count
        for (std::size_t i = 0; i < levels.size(); ++i)
            for (std::size_t first = 0, n = std::size_t{levels[i].width} * levels[i].height; first < n;
                 first += kUnitsPerThread)
                pieces.emplace_back(i, first, std::min(kUnitsPerThread, n - first));
        parallelFor(pieces.size(), [&](std::size_t j) {
            const auto [i, first, count] = pieces[j];
            encodePixels(format, levels[i].rgba, first, count, levels[i].out);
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
    const d3d::FormatInfo& info = *d3d::formatInfo(format);
    const std::size_t size = info.bitsPerPixel / 8;
    for (std::size_t i = 0, n = std::size_t{width} * height; i < n; ++i) {
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < size; ++b)
            value |= std::uint32_t{bytes[i * size + b]} << (8 * b);
        unpackPixel(info, value, &rgba[i * 4]);
    }
    return rgba;
}

} // namespace d3dx

/*
 * Converts texture levels between RGBA bytes and packed pixels or DXT blocks. Encoding cuts the
 * levels into jobs for parallelFor, pieces of pixels for plain formats and rows of blocks for DXT.
 * A job waits for its source rows if they are still arriving, then writes a range of the output
 * that no other job of its level touches, so the writes need no lock. Block jobs reuse earlier
 * results through the thread's BlockCache. Decoding takes one of three paths: blocks, channels of
 * whole bytes, or channels cut out by masks.
 */
#include "platform/d3dx/pixel_codec.h"
#include "platform/d3d/block_decompression.h"
#include "platform/d3d/format_info.h"
#include "platform/d3d/texture.h"
#include "platform/d3dx/alpha_block_fit.h"
#include "platform/d3dx/block_cache.h"
#include "platform/d3dx/colour_block_fit.h"
#include "platform/d3dx/parallel.h"
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <tuple>

namespace d3dx {
namespace {

// Adding 127 rounds to the nearest step: 128 with maximum 31 gives 4095 / 255 = 16. With maximum
// 1, 127 gives 0 and 128 gives 1, which is the cut at half for one-bit alpha. Maximum 0 gives 0,
// so a missing channel adds no bits.
std::uint32_t quantise(std::uint8_t value, std::uint32_t maximum) {
    return (value * maximum + 127) / 255;
}
// Bit replication, as graphics hardware widens 1, 4, 5 and 6-bit channels.
std::uint8_t expand(std::uint32_t value, std::uint32_t maximum) {
    // The maximum must not be zero, or bits would be 0 and the loop would never end; unpackPixel
    // handles empty masks before calling. Five-bit 22 is repeated to ten bits, 22 * 32 + 22 = 726,
    // and dropping the two surplus bits gives 181.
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
            // A missing channel gets shift 0 and maximum 0, since countr_zero(0) is 32, too far to
            // shift a 32-bit mask. Mask 0xF800 gives shift 11 and maximum 31.
            shifts_[c] = masks[c] != 0 ? std::countr_zero(masks[c]) : 0;
            maxima_[c] = masks[c] >> shifts_[c];
            used |= masks[c];
        }
        // Shifting a 32-bit one by 32 is undefined, so 32-bit formats take their full mask
        // directly.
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

// The format must be one that formatInfo knows, as the result is dereferenced unchecked.
bool premultiplied(d3d::Format format) {
    return d3d::formatInfo(format)->premultiplied;
}

// DXT1 has no alpha half (alpha below half turns a texel transparent), DXT2 and DXT3 store four
// bits per texel, DXT4 and DXT5 interpolate between two alphas.
enum class AlphaHalf { none, fourBits, interpolated };
AlphaHalf alphaHalf(d3d::Format format) {
    switch (format) {
    case d3d::D3DFMT_DXT2:
    case d3d::D3DFMT_DXT3:
        return AlphaHalf::fourBits;
    case d3d::D3DFMT_DXT4:
    case d3d::D3DFMT_DXT5:
        return AlphaHalf::interpolated;
    default:
        return AlphaHalf::none;
    }
}

// Encodes row `by` of the level's blocks and writes only that row's bytes in `out`. A block is
// first compared with its left neighbour, then looked up in the thread's cache, and fitted only if
// both miss.
void encodeBlockRow(d3d::Format format, std::span<const std::uint8_t> rgba, std::uint32_t width,
                    std::uint32_t height, std::size_t by, std::span<std::uint8_t> out) {
    const std::uint32_t blocksX = std::max(1u, (width + 3) / 4);
    const std::size_t blockBytes = d3d::formatInfo(format)->blockBytes;
    const AlphaHalf alpha = alphaHalf(format);
    const bool premultiply = premultiplied(format);
    const std::uint32_t y0 = static_cast<std::uint32_t>(by) * 4;
    // Needs y0 below the height, or the unsigned difference wraps. Height 10 with by = 2 leaves y0
    // = 8 and two rows.
    const std::uint32_t rows = std::min(4u, height - y0);
    // Flat areas repeat the block before: the fits depend on nothing but the texels and the mask.
    std::uint64_t previous[8] = {};
    unsigned previousMask = 0;
    const std::uint8_t* previousTarget = nullptr;
    BlockCache& cache = BlockCache::ofThisThread();
    for (std::uint32_t bx = 0; bx < blocksX; ++bx) {
        // Texels past the level's edge take no part.
        const std::uint32_t columns = std::min(4u, width - bx * 4);
        alignas(8) std::uint8_t block[64];
        // Bit j * 4 + i stands for column i of row j. A corner block with two columns and two rows
        // gets 0x33, and its other texels stay zero, so equal partial blocks also compare equal.
        unsigned mask = 0xFFFF;
        const std::uint8_t* first = &rgba[(std::size_t{y0} * width + bx * 4) * 4];
        if (rows == 4 && columns == 4) {
            for (std::uint32_t j = 0; j < 4; ++j)
                std::memcpy(&block[j * 16], first + std::size_t{j} * width * 4, 16);
        } else {
            std::fill_n(block, 64, std::uint8_t{0});
            mask = 0;
            for (std::uint32_t j = 0; j < rows; ++j) {
                std::copy_n(first + std::size_t{j} * width * 4, columns * 4, &block[j * 16]);
                mask |= ((1u << columns) - 1) << (j * 4);
            }
        }
        if (premultiply)
            for (std::uint8_t* q = block; q < block + 64; q += 4)
                for (int c = 0; c < 3; ++c)
                    q[c] = static_cast<std::uint8_t>((q[c] * q[3] + 127) / 255);
        // Premultiplying comes before this point, so the comparison and the cache see the texels
        // that are really fitted. The XORs gather into one value that is zero only if the mask and
        // all 64 bytes match.
        std::uint64_t words[8], differing = mask ^ previousMask;
        std::memcpy(words, block, 64);
        for (int w = 0; w < 8; ++w)
            differing |= words[w] ^ previous[w];
        std::uint8_t* target = &out[(by * blocksX + bx) * blockBytes];
        if (previousTarget && differing == 0) {
            std::memcpy(target, previousTarget, blockBytes);
            continue;
        }
        // Remembered before the block is encoded, which is fine because both ways on from here
        // fill `target` before the next block can copy from it.
        std::copy_n(words, 8, previous);
        previousMask = mask;
        previousTarget = target;
        if (const std::uint8_t* met = cache.find(words, mask, format)) {
            std::memcpy(target, met, blockBytes);
            continue;
        }
        // The alpha half fills the first eight bytes and colour the next eight; DXT1 has colour
        // alone, at the start. Both halves must be written before the store below copies the
        // block.
        if (alpha == AlphaHalf::fourBits)
            encodeAlphaBlockDxt3(block, target);
        else if (alpha == AlphaHalf::interpolated)
            encodeAlphaBlockDxt5(block, mask, target);
        encodeColourBlock(block, mask, alpha == AlphaHalf::none, alpha == AlphaHalf::none ? target : target + 8);
        cache.store(words, mask, format, target, blockBytes);
    }
}

// Pixels [first, first + count) of a level.
void encodePixels(d3d::Format format, std::span<const std::uint8_t> rgba, std::size_t first, std::size_t count,
                  std::span<std::uint8_t> out) {
    // Stored pixels go out low byte first, whatever the host's byte order; decodeLevel reads them
    // back the same way.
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
            // Divides by alpha with rounding: colour 50 at alpha 100 becomes 12800 / 100 = 128.
            // Colour above its alpha would pass 255 and is capped, as 120 at alpha 100 gives 306.
            // Zero alpha has lost its colour and yields black.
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
            const LevelToEncode& level = levels[i];
            // The row count is rounded up, as a piece may end inside a row: at width 1000 the
            // second piece ends at pixel 65536 and waits for 66 rows.
            const auto rowsNeeded =
                static_cast<std::uint32_t>((first + count + level.width - 1) / level.width);
            if (!level.arriving || level.arriving->waitFor(rowsNeeded))
                encodePixels(format, level.rgba, first, count, level.out);
        });
        return;
    }
    // One job per row of blocks over all levels. The other threads start with caches of their own.
    BlockCache::ofThisThread().clear();
    std::vector<std::pair<std::size_t, std::size_t>> jobs;
    for (std::size_t i = 0; i < levels.size(); ++i)
        for (std::size_t by = 0, rows = std::max(1u, (levels[i].height + 3) / 4); by < rows; ++by)
            jobs.emplace_back(i, by);
    parallelFor(jobs.size(), [&](std::size_t j) {
        const LevelToEncode& level = levels[jobs[j].first];
        // The last block row may be partial, so it waits only for rows that exist: with height 10,
        // block row 2 waits for 10, not 12.
        const auto rowsNeeded =
            static_cast<std::uint32_t>(std::min<std::size_t>(level.height, jobs[j].second * 4 + 4));
        if (!level.arriving || level.arriving->waitFor(rowsNeeded))
            encodeBlockRow(format, level.rgba, level.width, level.height, jobs[j].second, level.out);
    });
}

void encodeLevel(d3d::Format format, std::span<const std::uint8_t> rgba, std::uint32_t width,
                 std::uint32_t height, std::span<std::uint8_t> out, const ArrivingRows* arriving) {
    // The span refers to this local, which is enough because encodeLevels finishes its jobs before
    // returning.
    const LevelToEncode level{rgba, width, height, out, arriving};
    encodeLevels(format, std::span(&level, 1));
}

std::optional<std::array<int, 4>> byteChannels(d3d::Format format) {
    const d3d::FormatInfo* info = d3d::formatInfo(format);
    if (!info || info->blockBytes != 0 || info->bitsPerPixel != 32)
        return std::nullopt;
    const auto masks = channelMasks(*info);
    std::array<int, 4> at{};
    for (int c = 0; c < 4; ++c) {
        const int shift = masks[c] != 0 ? std::countr_zero(masks[c]) : 0;
        // A channel must start on a byte boundary and be exactly eight bits wide. Mask 0x00FF0000
        // has shift 16 and so lies in byte 2; a ten-bit mask rejects the whole format.
        if (masks[c] != 0 && (shift % 8 != 0 || masks[c] >> shift != 0xFF))
            return std::nullopt;
        at[c] = masks[c] != 0 ? shift / 8 : -1;
    }
    return at;
}

// `bytes` must hold the whole level without padding between rows, since pixels are indexed
// straight through.
std::vector<std::uint8_t> decodeLevel(d3d::Format format, std::span<const std::uint8_t> bytes,
                                      std::uint32_t width, std::uint32_t height) {
    if (d3d::isBlockCompressed(format))
        return decodeBlocks(format, bytes, width, height);
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    // Channels of whole bytes are copied (little-endian pixels): the preview's 8-bit textures are
    // read this way for each conversion of the compressed view.
    if (const std::optional<std::array<int, 4>> at = byteChannels(format)) {
        // One index serves both sides, as source and result both take four bytes per pixel.
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            for (std::size_t c = 0; c < 4; ++c)
                rgba[i + c] = (*at)[c] < 0 ? 255 : bytes[i + static_cast<std::size_t>((*at)[c])];
        return rgba;
    }
    const d3d::FormatInfo& info = *d3d::formatInfo(format);
    const std::size_t size = info.bitsPerPixel / 8;
    for (std::size_t i = 0, n = std::size_t{width} * height; i < n; ++i) {
        std::uint32_t value = 0;
        // Widening the byte before the shift keeps a high fourth byte out of an int's sign bit.
        for (std::size_t b = 0; b < size; ++b)
            value |= std::uint32_t{bytes[i * size + b]} << (8 * b);
        unpackPixel(info, value, &rgba[i * 4]);
    }
    return rgba;
}

} // namespace d3dx

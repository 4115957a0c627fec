#include "platform/d3dx/png_image_data.h"
#include "platform/d3dx/png_chunks.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace d3dx {
namespace {

// The image data's chunks in order, or nothing unless they follow one another with sound CRCs and
// only ancillary chunks and a sound end chunk come after them.
std::optional<std::vector<std::span<const std::uint8_t>>> imageDataChunks(std::span<const std::uint8_t> file) {
    PngChunkReader chunks(file);
    std::optional<PngChunk> chunk = chunks.next();
    while (chunk && !chunk->is("IDAT")) // read by libpng with the header
        chunk = chunks.next();
    std::vector<std::span<const std::uint8_t>> pieces;
    for (; chunk && chunk->is("IDAT"); chunk = chunks.next()) {
        if (!chunk->crcHolds())
            return std::nullopt;
        pieces.push_back(chunk->data);
    }
    for (; chunk; chunk = chunks.next()) {
        if (chunk->is("IEND"))
            return chunk->data.empty() && chunk->crcHolds() ? std::optional(std::move(pieces)) : std::nullopt;
        if (chunk->critical()) // image data once more, or a chunk libpng refuses here
            return std::nullopt;
    }
    return std::nullopt;
}

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The filtered rows, each behind its filter byte, or nothing unless the stream holds exactly them.
bool inflateRows(std::span<const std::uint8_t> stream, std::span<std::uint8_t> rows) {
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(libdeflate_alloc_decompressor());
    std::size_t read = 0, written = 0;
    return decompressor &&
           libdeflate_zlib_decompress_ex(decompressor.get(), stream.data(), stream.size(), rows.data(), rows.size(),
                                         &read, &written) == LIBDEFLATE_SUCCESS &&
           read == stream.size() && written == rows.size();
}

// Chosen by masks: the nearest of the three is as good as random, and a branch (which the compiler
// makes of a conditional) would miss half the time.
std::uint8_t paeth(int left, int above, int aboveLeft) {
    const int toLeft = std::abs(above - aboveLeft), toAbove = std::abs(left - aboveLeft),
              toAboveLeft = std::abs(left + above - 2 * aboveLeft);
    const int aboveWins = -static_cast<int>(toAbove <= toAboveLeft);
    const int nearerOfTheTwo = (above & aboveWins) | (aboveLeft & ~aboveWins);
    const int leftWins = -static_cast<int>(toLeft <= toAbove && toLeft <= toAboveLeft);
    return static_cast<std::uint8_t>((left & leftWins) | (nearerOfTheTwo & ~leftWins));
}

// Undoes one row's filter in place; `above` is the row above, unfiltered (zeros for the first).
template <std::size_t kBytesPerPixel>
void unfilterRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above, std::size_t size) {
    constexpr std::size_t B = kBytesPerPixel;
    switch (filter) {
    case 1: // sub
        for (std::size_t i = B; i < size; ++i)
            row[i] += row[i - B];
        break;
    case 2: // up
        for (std::size_t i = 0; i < size; ++i)
            row[i] += above[i];
        break;
    case 3: // average
        for (std::size_t i = 0; i < B; ++i)
            row[i] += above[i] >> 1;
        for (std::size_t i = B; i < size; ++i)
            row[i] += (row[i - B] + above[i]) >> 1;
        break;
    case 4: // Paeth
        for (std::size_t i = 0; i < B; ++i)
            row[i] += above[i];
        for (std::size_t i = B; i < size; ++i)
            row[i] += paeth(row[i - B], above[i], above[i - B]);
        break;
    default: // none
        break;
    }
}

void unfilter(std::uint32_t samples, std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above,
              std::size_t size) {
    switch (samples) {
    case 1:
        return unfilterRow<1>(filter, row, above, size);
    case 2:
        return unfilterRow<2>(filter, row, above, size);
    case 3:
        return unfilterRow<3>(filter, row, above, size);
    default:
        return unfilterRow<4>(filter, row, above, size);
    }
}

void expandRow(const PlainPng& png, const std::uint8_t* row, std::uint8_t* out) {
    const std::uint32_t w = png.width;
    if (png.paletted) {
        for (std::uint32_t x = 0; x < w; ++x)
            std::memcpy(out + 4 * x, &png.palette[4 * std::size_t{row[x]}], 4);
        return;
    }
    switch (png.samples) {
    case 1:
        for (std::uint32_t x = 0; x < w; ++x)
            out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = row[x], out[4 * x + 3] = 255;
        break;
    case 2:
        for (std::uint32_t x = 0; x < w; ++x)
            out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = row[2 * x], out[4 * x + 3] = row[2 * x + 1];
        break;
    case 3:
        for (std::uint32_t x = 0; x < w; ++x)
            out[4 * x] = row[3 * x], out[4 * x + 1] = row[3 * x + 1], out[4 * x + 2] = row[3 * x + 2],
                    out[4 * x + 3] = 255;
        break;
    default:
        std::memcpy(out, row, std::size_t{w} * 4);
        break;
    }
}

} // namespace

std::size_t plainRowBytes(const PlainPng& png) {
    return png.height * (std::size_t{png.width} * png.samples + 1);
}

bool decodePlainPng(std::span<const std::uint8_t> file, const PlainPng& png, std::span<std::uint8_t> rgba,
                    const std::function<void(std::uint32_t)>& arrived) {
    const std::size_t rowBytes = std::size_t{png.width} * png.samples, rawBytes = plainRowBytes(png);
    if (png.samples < 1 || png.samples > 4 || rgba.size() < std::size_t{png.width} * png.height * 4)
        return false;
    // Inflated at the end of rgba, row y's pixels end before row y + 1's bytes begin: a stored row is
    // no longer than its pixels unless it has four samples, and then the room says so. Without room
    // libpng reads the rows: a buffer of their own would be held beside everything made from them.
    if (rawBytes > rgba.size())
        return false;
    const auto pieces = imageDataChunks(file);
    if (!pieces)
        return false;
    std::size_t streamBytes = 0;
    for (std::span<const std::uint8_t> piece : *pieces)
        streamBytes += piece.size();
    // Hardly compressed data inflates no faster in one piece, and its copy would cost more memory.
    if (streamBytes > rawBytes / 2)
        return false;
    const std::span<std::uint8_t> raw = rgba.last(rawBytes);
    std::vector<std::uint8_t> above, current;
    try {
        above.resize(rowBytes);
        current.resize(rowBytes);
        std::vector<std::uint8_t> joined;
        std::span<const std::uint8_t> stream = (*pieces)[0];
        if (pieces->size() > 1) {
            joined.reserve(streamBytes);
            for (std::span<const std::uint8_t> piece : *pieces)
                joined.insert(joined.end(), piece.begin(), piece.end());
            stream = joined;
        }
        if (!inflateRows(stream, raw))
            return false;
    } catch (const std::bad_alloc&) { // libpng needs less
        return false;
    }
    for (std::uint32_t y = 0; y < png.height; ++y)
        if (raw[y * (rowBytes + 1)] > 4)
            return false;
    for (std::uint32_t y = 0; y < png.height; ++y) {
        const std::uint8_t* filtered = raw.data() + y * (rowBytes + 1);
        std::memcpy(current.data(), filtered + 1, rowBytes);
        unfilter(png.samples, filtered[0], current.data(), above.data(), rowBytes);
        expandRow(png, current.data(), rgba.data() + std::size_t{y} * png.width * 4);
        current.swap(above);
        if (arrived && ((y + 1) % kPngRowsPerReport == 0 || y + 1 == png.height))
            arrived(y + 1);
    }
    return true;
}

} // namespace d3dx

/*
 * Turns a BMP file held in memory into an RGBA image whose first row is the top one. The header is
 * read and checked first, and the row and index arithmetic here leans on those checks instead of
 * repeating them. The palette is loaded before any pixel, because indexed rows and runs look their
 * colours up in it. Then either the plain rows or the run-length stream fills the one image
 * buffer. A failed read gives no image, not a partial one.
 */
#include "platform/d3dx/bmp_header.h"
#include "platform/base/byte_reader.h"
#include "platform/d3dx/image.h"
#include <array>
#include <bit>

namespace d3dx {
namespace {

// An all-zero channel stands for one the file does not have; extract recognises it by its maximum.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0; // largest value after the shift
};

Channel channelOf(std::uint32_t mask) {
    // A zero mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined.
    if (mask == 0)
        return {};
    // 0x07E0 has five trailing zeros, so its shift is 5 and its maximum 63.
    const int shift = std::countr_zero(mask);
    return {mask, shift, mask >> shift};
}

std::uint8_t extract(const Channel& channel, std::uint32_t pixel, std::uint8_t absent) {
    if (channel.maximum == 0)
        return absent;
    // Scaled to 0..255 and rounded to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. A wide
    // mask's value times 255 would overflow 32 bits.
    const std::uint64_t value = (pixel & channel.mask) >> channel.shift;
    return static_cast<std::uint8_t>((value * 255 + channel.maximum / 2) / channel.maximum);
}

using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

// Serves one decode: the image is moved out at the end, and header and file are only referred to,
// so both must outlive the object.
class BmpDecoder {
public:
    BmpDecoder(const BmpHeader& header, std::span<const std::uint8_t> file) : header_(header), file_(file) {}

    std::optional<Image> decode() {
        if (!readPalette())
            return std::nullopt;
        image_.width = header_.width;
        image_.height = header_.height;
        image_.hasAlpha = header_.alphaMask != 0;
        if (header_.compression == kBmpRle8 || header_.compression == kBmpRle4) {
            // Pixels that the runs skip stay black.
            image_.rgba.assign(std::size_t{header_.width} * header_.height * 4, 0);
            // Alpha starts at 255, so that skipped pixels are opaque black and not transparent.
            for (std::size_t i = 3; i < image_.rgba.size(); i += 4)
                image_.rgba[i] = 255;
            if (!decodeRle())
                return std::nullopt;
        } else {
            image_.rgba.resize(std::size_t{header_.width} * header_.height * 4);
            if (!decodeRows())
                return std::nullopt;
        }
        // A member is not moved implicitly on return; without the move the whole pixel buffer
        // would be copied.
        return std::move(image_);
    }

private:
    bool readPalette() {
        if (header_.bitsPerPixel > 8)
            return true;
        ByteReader reader(file_);
        if (!reader.seek(header_.paletteOffset))
            return false;
        const std::size_t entrySize = header_.coreHeader ? 3 : 4;
        for (std::uint32_t i = 0; i < header_.paletteEntries; ++i) {
            std::span<const std::uint8_t> entry;
            if (!reader.readView(entrySize, entry))
                return false;
            // Entries are stored blue first. The header check caps the count at 2 to the power of
            // the bit depth, so i stays inside the 256 entries.
            palette_[i] = {entry[2], entry[1], entry[0]};
        }
        return true;
    }

    std::uint8_t* pixel(std::uint32_t x, std::uint32_t storedRow) {
        // Rows are normally stored bottom up: of 4 rows, stored row 0 is y = 3. The stored row
        // must be below the height, or the subtraction wraps.
        const std::uint32_t y = header_.topDown ? storedRow : header_.height - 1 - storedRow;
        return &image_.rgba[(std::size_t{y} * header_.width + x) * 4];
    }

    void putIndex(std::uint32_t x, std::uint32_t storedRow, std::uint32_t index) {
        // An index past the palette's colours reads as black rather than past the table.
        static constexpr std::array<std::uint8_t, 3> black{0, 0, 0};
        const auto& colour = index < header_.paletteEntries ? palette_[index] : black;
        std::uint8_t* p = pixel(x, storedRow);
        p[0] = colour[0];
        p[1] = colour[1];
        p[2] = colour[2];
        p[3] = 255;
    }

    bool decodeRows() {
        const std::size_t rowSize = bmpStoredRowSize(header_.width, header_.bitsPerPixel);
        const Channel red = channelOf(header_.redMask), green = channelOf(header_.greenMask),
                      blue = channelOf(header_.blueMask), alpha = channelOf(header_.alphaMask);
        ByteReader reader(file_);
        if (!reader.seek(header_.pixelOffset))
            return false;
        for (std::uint32_t row = 0; row < header_.height; ++row) {
            std::span<const std::uint8_t> stored;
            // The view covers the row's padding too, which brings the reader to the start of the
            // next row.
            if (!reader.readView(rowSize, stored))
                return false;
            for (std::uint32_t x = 0; x < header_.width; ++x) {
                switch (header_.bitsPerPixel) {
                case 1:
                    // The leftmost pixel is in the highest bit: x = 10 is in byte 1, shifted down
                    // by 5.
                    putIndex(x, row, (stored[x / 8] >> (7 - x % 8)) & 1);
                    break;
                case 4:
                    putIndex(x, row, (stored[x / 2] >> (x % 2 ? 0 : 4)) & 15);
                    break;
                case 8:
                    putIndex(x, row, stored[x]);
                    break;
                case 24: {
                    std::uint8_t* p = pixel(x, row);
                    p[0] = stored[x * 3 + 2];
                    p[1] = stored[x * 3 + 1];
                    p[2] = stored[x * 3];
                    p[3] = 255;
                    break;
                }
                default: { // 16 and 32 bits through the channel masks
                    const std::size_t bytes = header_.bitsPerPixel / 8;
                    std::uint32_t value = 0;
                    // Lowest byte first: 1F 7C becomes 0x7C1F, which the default 16-bit masks
                    // split into red 31, green 0, blue 31.
                    for (std::size_t b = 0; b < bytes; ++b)
                        value |= static_cast<std::uint32_t>(stored[x * bytes + b]) << (8 * b);
                    std::uint8_t* p = pixel(x, row);
                    p[0] = extract(red, value, 0);
                    p[1] = extract(green, value, 0);
                    p[2] = extract(blue, value, 0);
                    // Without an alpha mask the pixel is opaque.
                    p[3] = extract(alpha, value, 255);
                }
                }
            }
        }
        return true;
    }

    // Run-length rows: a count and an index (two for RLE4), or an escape: 0 end of row, 1 end of
    // picture, 2 a jump right and up, otherwise that many literal indexes padded to a 16-bit boundary.
    bool decodeRle() {
        const bool four = header_.compression == kBmpRle4;
        ByteReader reader(file_);
        if (!reader.seek(header_.pixelOffset))
            return false;
        std::uint32_t x = 0, row = 0;
        // Pixels outside the picture are dropped, since putIndex does not check its position. x
        // advances regardless, so a run that is too long is cut at the right edge and does not
        // wrap into the next row.
        auto put = [&](std::uint32_t index) {
            if (x < header_.width && row < header_.height)
                putIndex(x, row, index);
            ++x;
        };
        while (true) {
            std::uint8_t count = 0, value = 0;
            if (!reader.readU8(count) || !reader.readU8(value))
                return false;
            if (count > 0) {
                // An RLE4 run alternates the two halves of its byte, high first: count 5 with 0x3A
                // gives 3, 10, 3, 10, 3.
                for (std::uint32_t i = 0; i < count; ++i)
                    put(four ? (i % 2 ? value & 15 : value >> 4) : value);
                continue;
            }
            if (value == 0) {
                x = 0;
                if (++row > header_.height)
                    return false;
            } else if (value == 1) {
                return true;
            } else if (value == 2) {
                std::uint8_t right = 0, up = 0;
                if (!reader.readU8(right) || !reader.readU8(up))
                    return false;
                x += right;
                row += up;
                // A jump may land just below the last row, which ends the picture, but no further.
                if (row > header_.height)
                    return false;
            } else {
                // Five RLE4 indexes take 3 bytes, and one more is skipped to reach an even count.
                const std::size_t bytes = four ? (value + 1) / 2 : value;
                std::span<const std::uint8_t> literal;
                if (!reader.readView(bytes, literal) || !reader.skip(bytes % 2))
                    return false;
                for (std::uint32_t i = 0; i < value; ++i)
                    put(four ? (i % 2 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]);
            }
            // Only escapes change the row, so runs can bypass this test with continue.
            if (row == header_.height)
                return true; // the last row ended without an end-of-picture mark
        }
    }

    const BmpHeader& header_;
    std::span<const std::uint8_t> file_;
    Palette palette_{};
    Image image_;
};

} // namespace

std::optional<Image> decodeBmp(std::span<const std::uint8_t> file) {
    const std::optional<BmpHeader> header = readBmpHeader(file);
    if (!header)
        return std::nullopt;
    // The decoder keeps a reference to the header, which this function's local holds until
    // decoding is done.
    return BmpDecoder(*header, file).decode();
}

} // namespace d3dx

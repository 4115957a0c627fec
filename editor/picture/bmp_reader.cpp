/*
 * Decodes uncompressed BMP data into red, green, blue rows and can afterwards make one colour
 * transparent. Both read functions end in readInto, which checks the headers and sizes, loads the
 * palette, and passes each stored row to convertRow. They also note in lastReadAsked32Bit whether
 * alpha was requested; applyColourKey does nothing unless the latest read did so. The caller's
 * picture is assigned only after every row has been converted.
 */
#include "editor/picture/bmp_reader.h"
#include "platform/base/byte_reader.h"
#include "platform/win/file_system.h"
#include <array>
#include <atomic>
#include <new>
#include <optional>

namespace {

// Shared by all pictures: it describes the latest read call, even a failed one, and not the
// picture handed to applyColourKey.
std::atomic<bool> lastReadAsked32Bit{false};

// A declared size beyond this is refused rather than allocated.
constexpr std::uint64_t kMostPictureBytes = std::uint64_t{1} << 30;
constexpr std::uint64_t kMostFileBytes = std::uint64_t{1} << 30;

bool isPowerOfTwo(std::uint64_t value) {
    // A power of two has a single bit set: 8 & 7 is 0, while 12 & 11 is 8. Zero would pass that
    // test and is excluded separately.
    return value != 0 && (value & (value - 1)) == 0;
}

struct InfoHeader {
    std::uint32_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bits = 0;
    std::uint32_t compression = 0;
};

// Takes the first 20 bytes of the info header in file order. What follows them is passed over by
// the seeks in readInto.
bool readInfoHeader(ByteReader& reader, InfoHeader& info) {
    return reader.readU32(info.size) && reader.readI32(info.width) && reader.readI32(info.height) &&
           reader.readU16(info.planes) && reader.readU16(info.bits) && reader.readU32(info.compression);
}

using Palette = std::array<std::array<std::uint8_t, 4>, 256>;

// Pixels and palette entries are stored blue first, so bytes 2, 1, 0 become red, green, blue. The
// fourth palette byte is not used.
void convertRow(std::span<const std::uint8_t> stored, std::uint16_t bits, const Palette& palette,
                std::uint32_t width, bool withAlpha, std::uint8_t* out) {
    const std::size_t step = withAlpha ? 4 : 3;
    for (std::uint32_t x = 0; x < width; ++x, out += step) {
        if (bits == 24) {
            out[0] = stored[x * 3 + 2];
            out[1] = stored[x * 3 + 1];
            out[2] = stored[x * 3];
        } else {
            // The leftmost pixel sits in the highest bits. With 4 bits, the byte 0x3A gives
            // indices 3 and 10; with 1 bit, x = 10 reads byte 1 shifted right by 5.
            std::uint8_t index = 0;
            if (bits == 8)
                index = stored[x];
            else if (bits == 4)
                index = (stored[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
            else
                index = (stored[x / 8] >> (7 - x % 8)) & 1;
            out[0] = palette[index][2];
            out[1] = palette[index][1];
            out[2] = palette[index][0];
        }
        if (withAlpha)
            out[3] = 255;
    }
}

bool readInto(std::span<const std::uint8_t> file, unsigned flags, Picture& picture) {
    ByteReader reader(file);
    std::uint8_t b = 0, m = 0;
    std::uint32_t fileSize = 0, reserved = 0, pixelOffset = 0;
    if (!reader.readU8(b) || !reader.readU8(m) || b != 'B' || m != 'M' || !reader.readU32(fileSize) ||
        !reader.readU32(reserved) || !reader.readU32(pixelOffset))
        return false;
    InfoHeader info;
    if (!readInfoHeader(reader, info))
        return false;
    // Width must be positive before the cast to unsigned below. A negative height is allowed and
    // means that the top row is stored first.
    if (info.width <= 0 || info.height == 0 || info.compression != 0)
        return false;
    if (info.bits != 1 && info.bits != 4 && info.bits != 8 && info.bits != 24)
        return false;
    const std::uint64_t width = static_cast<std::uint64_t>(info.width);
    // Widened before the sign is turned, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    const std::uint64_t height = info.height < 0 ? -std::int64_t{info.height} : info.height;
    // Stored rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4,
    // so the row takes 16 bytes.
    const std::uint64_t storedRowSize = (width * info.bits + 31) / 32 * 4;
    const bool withAlpha = flags & kBmp32Bit;
    // kBmp32Bit takes precedence over kBmpPacked24. A width of 5 gives 20 bytes with alpha, 15
    // packed and 16 padded. Even with the largest sides, the row size times the height fits into
    // 64 bits.
    const std::uint64_t outputRowSize = withAlpha              ? width * 4
                                        : flags & kBmpPacked24 ? width * 3
                                                               : (width * 24 + 31) / 32 * 4;
    if (!(flags & kBmpAnySize) && (!isPowerOfTwo(width) || !isPowerOfTwo(height)))
        return false;

    Palette palette{};
    if (info.bits <= 8) {
        // The palette follows the 14-byte file header and an info header whose length the file
        // itself states.
        if (!reader.seek(14 + std::uint64_t{info.size}))
            return false;
        // A full table of 2, 16 or 256 entries is expected, so any index convertRow can extract
        // has an entry; a file that ends sooner is refused.
        for (std::size_t i = 0, n = std::size_t{1} << info.bits; i < n; ++i) {
            std::span<const std::uint8_t> entry;
            if (!reader.readView(4, entry))
                return false;
            std::copy(entry.begin(), entry.end(), palette[i].begin());
        }
    }
    // The rows must be in the file before the picture's block is allocated.
    if (pixelOffset > file.size() || storedRowSize * height > file.size() - pixelOffset ||
        outputRowSize * height > kMostPictureBytes)
        return false;
    reader.seek(pixelOffset);

    std::vector<std::uint8_t> pixels(outputRowSize * height);
    // True when the file's row order is already the wanted one. A positive height (bottom row
    // first) with kBmpTopDown gives false, so of 4 rows the first stored one goes to row 3.
    const bool forward = (info.height > 0) != ((flags & kBmpTopDown) != 0);
    for (std::uint64_t row = 0; row < height; ++row) {
        std::span<const std::uint8_t> stored;
        if (!reader.readView(storedRowSize, stored))
            return false;
        const std::uint64_t target = forward ? row : height - 1 - row;
        convertRow(stored, info.bits, palette, static_cast<std::uint32_t>(width), withAlpha,
                   &pixels[target * outputRowSize]);
    }
    picture.width = info.width;
    picture.height = static_cast<std::int32_t>(height);
    picture.pixels = std::move(pixels);
    return true;
}

} // namespace

bool readBmpFromMemory(std::span<const std::uint8_t> file, unsigned flags, Picture* picture) {
    lastReadAsked32Bit = (flags & kBmp32Bit) != 0;
    if (!picture)
        return false;
    *picture = Picture{};
    try {
        return readInto(file, flags, *picture);
    } catch (const std::bad_alloc&) {
        *picture = Picture{};
        return false;
    }
}

bool readBmp(std::string_view path, unsigned flags, Picture* picture) {
    // Recorded here as well, because the early returns below never reach readBmpFromMemory.
    lastReadAsked32Bit = (flags & kBmp32Bit) != 0;
    if (!picture)
        return false;
    *picture = Picture{};
    if (path.empty())
        return false;
    const std::optional<win::Bytes> file = win::readFile(path, kMostFileBytes);
    return file && readBmpFromMemory(*file, flags, picture);
}

void applyColourKey(Picture& picture, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // The size check keeps a picture that is not 32-bit after all from being read past its end.
    if (!lastReadAsked32Bit || picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4)
        return;
    const int width = picture.width, height = picture.height;
    auto at = [&](int x, int y) { return &picture.pixels[(std::size_t(y) * width + x) * 4]; };
    // All key pixels get alpha 0 before any is recoloured, so the second pass can tell key pixels
    // from opaque ones by alpha alone.
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4)
        if (picture.pixels[i] == red && picture.pixels[i + 1] == green && picture.pixels[i + 2] == blue)
            picture.pixels[i + 3] = 0;

    constexpr int kReach = 9;
    // Linear filtering mixes the colour of transparent texels into the edges, where the key colour
    // would show as a fringe. Recoloured pixels keep alpha 0 and so never serve as a source for
    // others, which makes the result independent of the scan order.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            std::uint8_t* pixel = at(x, y);
            if (pixel[3] != 0)
                continue;
            for (int d = 1; d <= kReach; ++d) {
                const int neighbours[4][2] = {{x - d, y}, {x + d, y}, {x, y - d}, {x, y + d}};
                unsigned sum[3] = {}, count = 0;
                for (const auto& [nx, ny] : neighbours) {
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const std::uint8_t* n = at(nx, ny);
                    if (n[3] == 0)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += n[c];
                    ++count;
                }
                // The nearest distance with an opaque pixel decides: two neighbours at distance 2
                // with red 100 and 50 give 75, and farther ones are not looked at. Without a hit
                // within kReach the pixel keeps the key colour.
                if (count > 0) {
                    for (int c = 0; c < 3; ++c)
                        pixel[c] = static_cast<std::uint8_t>(sum[c] / count);
                    break;
                }
            }
        }
}

/*
 * Makes small BMP, PNG, JPEG and TGA files in memory, and decodes PNG through libpng to give a
 * result to compare with. BMP and TGA are put together field by field with the Bytes builder. PNG
 * is written either by libpng or chunk by chunk, the latter leaving the caller free to choose the
 * chunks. Pictures pass between the functions as RGBA, four bytes a pixel, top row first and
 * without padding.
 */
#include "tests/support/picture_files.h"
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>
#include <stdexcept>
#include <zlib.h>

namespace picture_files {

Bytes& Bytes::u8(std::uint32_t v) {
    // Keeping only the low eight bits lets u16 and u32 pass shifted values on without masking
    // them.
    data.push_back(static_cast<char>(v & 0xFF));
    return *this;
}
Bytes& Bytes::u16(std::uint32_t v) {
    // The low byte goes first, as BMP and TGA want it: 0x1234 is appended as 34 12.
    return u8(v).u8(v >> 8);
}
Bytes& Bytes::u32(std::uint32_t v) {
    return u16(v).u16(v >> 16);
}
Bytes& Bytes::raw(const std::string& bytes) {
    data += bytes;
    return *this;
}

d3dx::Image pattern(std::uint32_t width, std::uint32_t height, bool withAlpha) {
    d3dx::Image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4), withAlpha};
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // The seed is fixed and unsigned arithmetic wraps, so the same size gives the same
            // picture on every run.
            noise = noise * 1103515245 + 12345;
            std::uint8_t* p = &image.rgba[(std::size_t{y} * width + x) * 4];
            // The ramp reaches both ends: a width of 5 gives 0, 63, 127, 191 and 255. The max
            // keeps a picture one pixel wide from dividing by zero.
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1u, width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1u, height - 1));
            // Five bits of noise, 0 to 31, put blue between 112 and 143.
            p[2] = static_cast<std::uint8_t>(128 + ((noise >> 16) & 31) - 16);
            p[3] =
                withAlpha ? static_cast<std::uint8_t>((x + y) * 255 / std::max(1u, width + height - 2)) : 255;
        }
    return image;
}

d3dx::Image solid(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                  std::uint8_t a) {
    d3dx::Image image{width, height, {}, a != 255};
    for (std::size_t i = 0, n = std::size_t{width} * height; i < n; ++i)
        image.rgba.insert(image.rgba.end(), {r, g, b, a});
    return image;
}

std::string bmp(const BmpLayout& layout) {
    Bytes info;
    // The cast keeps the bits of a negative height, which in a BMP means that the rows are stored
    // from the top down.
    info.u32(layout.headerSize).u32(static_cast<std::uint32_t>(layout.width));
    info.u32(static_cast<std::uint32_t>(layout.height)).u16(1).u16(layout.bits).u32(layout.compression);
    info.u32(static_cast<std::uint32_t>(layout.rows.size()))
        .u32(2835)
        .u32(2835)
        .u32(layout.coloursUsed)
        .u32(0);
    // The fields so far take 40 bytes. In a longer header the masks come next, inside it, and
    // zeros fill the rest; after a 40-byte header they follow as a block of their own.
    if (layout.headerSize > 40)
        for (std::uint32_t mask : layout.masks)
            info.u32(mask);
    while (info.data.size() < layout.headerSize)
        info.u8(0);
    if (layout.headerSize == 40)
        for (std::uint32_t mask : layout.masks)
            info.u32(mask);
    Bytes palette;
    // Written low byte first, 0x00RRGGBB becomes blue, green, red and zero, the order of a BMP
    // palette entry.
    for (std::uint32_t colour : layout.palette)
        palette.u32(colour);
    // The pixels start after the 14-byte file header, the info header with its masks, and the
    // palette: 14 + 40 + 8 = 62 for a 40-byte header without masks and with two colours.
    const std::uint32_t offset = 14 + static_cast<std::uint32_t>(info.data.size() + palette.data.size());
    Bytes file;
    file.u8('B').u8('M').u32(offset + static_cast<std::uint32_t>(layout.rows.size())).u32(0).u32(offset);
    return file.raw(info.data).raw(palette.data).raw(layout.rows).data;
}

std::string bmpRows24(const d3dx::Image& image, bool bottomUp) {
    std::string rows;
    for (std::uint32_t r = 0; r < image.height; ++r) {
        const std::uint32_t y = bottomUp ? image.height - 1 - r : r;
        std::string row;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
            row += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
        }
        // BMP rows take a multiple of four bytes: three pixels make 9 bytes, padded to 12. Each
        // row is built in its own string so that the padding counts from the row's start.
        while (row.size() % 4)
            row.push_back(0);
        rows += row;
    }
    return rows;
}

std::string bmp24(const d3dx::Image& image) {
    BmpLayout layout;
    layout.width = static_cast<std::int32_t>(image.width);
    layout.height = static_cast<std::int32_t>(image.height);
    layout.rows = bmpRows24(image, true);
    return bmp(layout);
}

namespace {

void appendToString(png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}
// With a null flush function libpng may fall back on its own, which treats the io pointer as a
// FILE*; here it is a string.
void flushNothing(png_structp) {}

} // namespace

std::string png(const PngLayout& layout) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("png writing failed");
    png_set_write_fn(png, &out, appendToString, flushNothing);
    png_set_IHDR(png, info, layout.width, layout.height, layout.depth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (std::uint32_t c : layout.palette)
        palette.push_back(
            {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // The null argument is the single transparent colour of grey and RGB pictures. What is passed
    // instead is one alpha value per palette entry.
    if (!layout.transparency.empty())
        png_set_tRNS(png, info, layout.transparency.data(), static_cast<int>(layout.transparency.size()),
                     nullptr);
    // Zero leaves the choice of filter to libpng.
    if (layout.filter != 0)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, layout.filter);
    png_write_info(png, info);
    // Dividing gives the row length for any depth and colour type, provided that all rows are
    // equally long: ten 1-bit pixels take 2 bytes.
    const std::size_t rowBytes = layout.rows.size() / layout.height;
    std::vector<png_bytep> rows;
    for (std::uint32_t y = 0; y < layout.height; ++y)
        rows.push_back(const_cast<png_bytep>(layout.rows.data() + y * rowBytes));
    // For an interlaced picture this call makes all the passes itself, so it gets the full rows.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The length counts the data alone, while the checksum covers type and data. Nothing checks the
// type or the content.
std::string pngChunk(const char* type, const std::string& data) {
    std::string typeAndData = std::string(type, 4) + data;
    auto bigEndian = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const auto crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(typeAndData.data()),
                           static_cast<uInt>(typeAndData.size()));
    return bigEndian(static_cast<std::uint32_t>(data.size())) + typeAndData + bigEndian(static_cast<std::uint32_t>(crc));
}

std::string pngOfChunks(std::uint32_t width, std::uint32_t height, int colourType, const std::string& chunks) {
    std::string header;
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<char>(v >> shift));
    // Depth 8, the colour type, then zeros for compression, filter and no interlacing: with the
    // two sizes, the 13 bytes of an IHDR. The chunks are added as given, so IEND must be among
    // them.
    header += std::string{8, static_cast<char>(colourType), 0, 0, 0};
    return "\x89PNG\r\n\x1A\n" + pngChunk("IHDR", header) + chunks;
}

namespace {

struct PngSource {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

void readFromSource(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Comparing with what is left cannot overflow, since the position never passes the end.
    // png_error does not return; it leaves through refuse.
    if (count > source->bytes.size() - source->at)
        png_error(png, "truncated");
    std::copy_n(source->bytes.data() + source->at, count, out);
    source->at += count;
}

// An error handler must not return to libpng; this one jumps to the setjmp in readWithLibpng
// without printing.
void refuse(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void quietly(png_structp, png_const_charp) {}

// Plain values only in this frame: libpng leaves it by longjmp.
bool readWithLibpng(png_structp png, png_infop info, PngSource& source, d3dx::Image& image) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &source, readFromSource);
    // A wrong Adler-32 checksum in the compressed data is then no reason to refuse the file.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    // Together these steps bring every colour type to four 8-bit channels, on which the buffer
    // size and row addresses below rely. A white 1-bit grey pixel becomes 255, 255, 255, 255; the
    // filler supplies alpha only where there is none.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.rgba.resize(std::size_t{image.width} * image.height * 4);
    // An interlaced picture takes seven passes over the same rows, each adding pixels to those
    // already there.
    for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < image.height; ++y)
            png_read_row(png, image.rgba.data() + std::size_t{y} * image.width * 4, nullptr);
    // Reading on to IEND also refuses a file that is cut off after its pixels.
    png_read_end(png, nullptr);
    return true;
}

} // namespace

// Returns nothing if libpng reports an error. Otherwise only the size and the pixels are filled
// in.
std::optional<d3dx::Image> pngAsLibpngReadsIt(std::span<const std::uint8_t> file) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, refuse, quietly);
    png_infop info = png_create_info_struct(png);
    PngSource source{file};
    d3dx::Image image;
    const bool read = readWithLibpng(png, info, source, image);
    png_destroy_read_struct(&png, &info, nullptr);
    return read ? std::optional(std::move(image)) : std::nullopt;
}

std::string pngRgba(const d3dx::Image& image) {
    return png({image.width, image.height, PNG_COLOR_TYPE_RGBA, 8, false, image.rgba, {}, {}});
}

std::string jpeg(const d3dx::Image& image, bool grey, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from null, the library allocates the buffer itself. Pointer and size are valid only
    // after jpeg_finish_compress, and the buffer is ours to free, as jpeg_destroy_compress leaves
    // it alone.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = grey ? 1 : 4;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_RGBA;
    // The defaults depend on the input colour space, so that is set before; they also reset the
    // quality, so that is set after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(image.width * 4);
    while (info.next_scanline < info.image_height) {
        const std::uint8_t* source = &image.rgba[std::size_t{info.next_scanline} * image.width * 4];
        // Grey takes the red channel alone: (200, 10, 30) becomes 200.
        if (grey)
            for (std::uint32_t x = 0; x < image.width; ++x)
                row[x] = source[x * 4];
        else
            std::copy_n(source, image.width * 4, row.begin());
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::string tga(const TgaLayout& layout) {
    Bytes file;
    // These fields and the next line make the 18-byte TGA header. Its sizes are not compared with
    // the colour map or data, so a layout can describe a file that contradicts itself.
    file.u8(0)
        .u8(layout.mapLength ? 1 : 0)
        .u8(layout.imageType)
        .u16(0)
        .u16(layout.mapLength)
        .u8(layout.mapDepth);
    file.u16(0).u16(0).u16(layout.width).u16(layout.height).u8(layout.pixelDepth).u8(layout.descriptor);
    return file.raw(layout.colourMap).raw(layout.data).data;
}

} // namespace picture_files

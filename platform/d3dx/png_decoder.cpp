/*
 * Decodes a PNG held in memory to four bytes per pixel, in two steps that share one libpng read
 * state. The constructor checks the signature and reads the header, noting whether the picture
 * suits the one-piece path. decodeRows tries that path first and otherwise lets libpng go on from
 * where the header reading stopped. An error inside libpng jumps back to the setjmp of readHeader
 * or readRows, which then return false.
 */
#include "platform/d3dx/png_decoding.h"
#include "platform/d3dx/png_image_data.h"
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <png.h>

namespace d3dx {
namespace {

struct MemorySource {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // position never passes the end, so the subtraction cannot wrap; a read that asks for too much
    // copies nothing.
    if (count > source->bytes.size() - source->position)
        png_error(png, "truncated");
    std::memcpy(out, source->bytes.data() + source->position, count);
    source->position += count;
}

// libpng requires that its error handler does not return. The jump lands in whichever of
// readHeader and readRows set its setjmp last.
void onError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

} // namespace

struct PngDecoding::Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    MemorySource source;
    int passes = 1;
    std::optional<PlainPng> plain; // image data that is read in one piece

    // Also runs on a half-made state: libpng ignores a null png, and a missing info is passed as
    // no pointer at all.
    ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

namespace {

// The header's facts for reading the image data in one piece, if it is such a picture.
std::optional<PlainPng> plainLayout(png_structp png, png_infop info) {
    const int colourType = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return std::nullopt;
    PlainPng plain;
    plain.width = png_get_image_width(png, info);
    plain.height = png_get_image_height(png, info);
    plain.samples = png_get_channels(png, info);
    // For grey and RGB, tRNS names one transparent colour, which the one-piece path does not
    // apply, so such pictures stay with libpng.
    if (colourType != PNG_COLOR_TYPE_PALETTE)
        return png_get_valid(png, info, PNG_INFO_tRNS) ? std::nullopt : std::optional(plain);
    png_colorp colours = nullptr;
    int colourCount = 0;
    if (!png_get_PLTE(png, info, &colours, &colourCount))
        return std::nullopt;
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (!png_get_tRNS(png, info, &alphas, &alphaCount, nullptr))
        alphaCount = 0;
    plain.paletted = true;
    for (int i = 0; i < 256; ++i) {
        std::uint8_t* entry = &plain.palette[4 * static_cast<std::size_t>(i)];
        if (i < colourCount)
            entry[0] = colours[i].red, entry[1] = colours[i].green, entry[2] = colours[i].blue;
        entry[3] = i < alphaCount ? alphas[i] : 255;
    }
    return plain;
}

// Only plain values live in this frame: libpng leaves it by longjmp on any error.
bool readHeader(png_structp png, png_infop info, MemorySource& source, Image& image, int& passes,
                std::optional<PlainPng>& plain) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &source, readFromMemory);
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_malloc_max(png, 64u << 20);
    // The image data's chunks are checked by their CRCs (libpng refuses a critical chunk whose CRC
    // fails); the stream's own checksum over the inflated bytes would add a tenth to the decoding.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const std::uint64_t rawBytes = std::uint64_t{png_get_rowbytes(png, info)} * height;
    // Row bytes still count the stored format here: a 1-bit grey picture 800 wide has 100 bytes a
    // row, not 3200. Testing now refuses an oversized claim before anyone allocates its pixels.
    if (rawBytes > std::uint64_t{source.bytes.size()} * kMostPngInflation)
        return false;

    // Must come before png_read_update_info, after which the getters describe the converted rows
    // and a palette picture no longer shows as one.
    plain = plainLayout(png, info);
    image.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (depth == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Adds an opaque fourth byte to pixels without alpha; those that have alpha keep it.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Gives 7 passes for an interlaced picture and 1 otherwise.
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // readRows steps through rgba by width * 4, so rows of another length would overlap or run
    // past the buffer.
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4)
        return false;
    image.width = width;
    image.height = height;
    return true;
}

// Only plain values live in this frame, as in readHeader; `arrived` is called between libpng's calls.
bool readRows(png_structp png, int passes, std::uint8_t* rgba, png_uint_32 width, png_uint_32 height,
              const std::function<void(std::uint32_t)>& arrived) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    const std::size_t stride = std::size_t{width} * 4;
    for (int pass = 1; pass <= passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            // In an interlaced picture each pass fills further pixels of the same rows, so rgba
            // has to keep its contents between passes.
            png_read_row(png, rgba + y * stride, nullptr);
            // A picture 10 rows high reports 4, 8 and 10.
            if (arrived && pass == passes && ((y + 1) % kPngRowsPerReport == 0 || y + 1 == height))
                arrived(y + 1);
        }
    // Reads the chunks after the image data, so an error there gives false even though all rows
    // were reported.
    png_read_end(png, nullptr);
    return true;
}

} // namespace

PngDecoding::PngDecoding(std::span<const std::uint8_t> file) {
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0)
        return;
    reader_ = std::make_unique<Reader>();
    reader_->source.bytes = file;
    reader_->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (reader_->png)
        reader_->info = png_create_info_struct(reader_->png);
    Image image;
    // header_ is set only on success, so a header implies that reader_, png and info exist; the
    // other methods rely on this.
    if (reader_->info &&
        readHeader(reader_->png, reader_->info, reader_->source, image, reader_->passes, reader_->plain))
        header_ = std::move(image);
}

// Defined here because unique_ptr needs the complete Reader to destroy it.
PngDecoding::~PngDecoding() = default;

std::size_t PngDecoding::roomToDecodeIn() const {
    if (!header_)
        return 0;
    const std::size_t pixels = std::size_t{header_->width} * header_->height * 4;
    // For 100 by 10 RGBA the pixels take 4000 bytes and the stored rows 4010.
    return reader_->plain ? std::max(pixels, plainRowBytes(*reader_->plain)) : pixels;
}

bool PngDecoding::decodeRows(std::span<std::uint8_t> rgba,
                             const std::function<void(std::uint32_t)>& arrived) {
    if (!header_ || rgba.size() < std::size_t{header_->width} * header_->height * 4)
        return false;
    // This path reads the file from its start and leaves source.position alone, so after a refusal
    // libpng can still continue. It has reported no rows by then, and readRows overwrites whatever
    // it left in rgba.
    if (reader_->plain && decodePlainPng(reader_->source.bytes, *reader_->plain, rgba, arrived))
        return true;
    return readRows(reader_->png, reader_->passes, rgba.data(), header_->width, header_->height, arrived);
}

std::optional<Image> decodePng(std::span<const std::uint8_t> file) {
    PngDecoding decoding(file);
    if (!decoding.header())
        return std::nullopt;
    Image image = *decoding.header();
    image.rgba.resize(decoding.roomToDecodeIn());
    if (!decoding.decodeRows(image.rgba, nullptr))
        return std::nullopt;
    // Drops the scratch bytes past the pixels.
    image.rgba.resize(std::size_t{image.width} * image.height * 4);
    return image;
}

} // namespace d3dx

/*
 * Feeds BMP, TGA, PNG, JPEG and DDS files, mostly built in memory, to the d3dx readers and checks
 * sizes and pixels against hand-worked values, libpng's result or a reference picture. Most tests
 * fill a table of cases and pass it through one loop, so a failure names its case. The PNG tests
 * also hold the one-piece reader decodePlainPng against libpng, both directly and through
 * decodePng. Other tests cut files short or declare impossible sizes and expect an empty result.
 * The two suites on disk are skipped where their folders are absent.
 */
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/image.h"
#include "platform/d3dx/image_info.h"
#include "platform/d3dx/png_image_data.h"
#include "platform/d3dx/texture_creation.h"
#include "tests/support/picture_files.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

namespace {

using picture_files::BmpLayout;
using picture_files::PngLayout;
using picture_files::TgaLayout;

// The span points into the string's own memory and must not outlive it. A temporary string works
// as the argument of a decoder call because it lives until the whole expression ends.
std::span<const std::uint8_t> bytesOf(const std::string& file) {
    return {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
}

// Takes ints so that values above 127, such as 0xA0, can be listed without a narrowing error. Zero
// bytes are kept, since the string grows by push_back and not from a C string.
std::string raw(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

std::vector<std::uint8_t> pixels(std::initializer_list<int> bytes) {
    std::vector<std::uint8_t> v;
    for (int b : bytes)
        v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

// rgba holds four bytes a pixel, red first, so a case lists width * height * 4 values even where
// the file has no alpha.
struct DecodeCase {
    const char* what;
    std::string file;
    std::uint32_t width, height;
    std::vector<std::uint8_t> rgba; // top row first
};

// The ASSERT leaves only this function when a file is refused: the empty image is never read, and
// the caller's loop goes on to its next case.
void expectDecodes(const DecodeCase& c, std::optional<d3dx::Image> (*decode)(std::span<const std::uint8_t>)) {
    const std::optional<d3dx::Image> image = decode(bytesOf(c.file));
    ASSERT_TRUE(image) << c.what;
    EXPECT_EQ(image->width, c.width) << c.what;
    EXPECT_EQ(image->height, c.height) << c.what;
    EXPECT_EQ(image->rgba, c.rgba) << c.what;
}

// Sets what every case needs; the other fields keep their defaults until a case changes them. The
// rows are given as stored: bottom row first unless h is negative, each padded with zeros to a
// multiple of four bytes.
BmpLayout bmpLayout(std::int32_t w, std::int32_t h, std::uint16_t bits, std::string rows) {
    BmpLayout layout;
    layout.width = w;
    layout.height = h;
    layout.bits = bits;
    layout.rows = std::move(rows);
    return layout;
}

std::vector<DecodeCase> bmpCases() {
    std::vector<DecodeCase> cases;
    const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    {
        BmpLayout l = bmpLayout(3, 2, 1, raw({0x40, 0, 0, 0, 0xA0, 0, 0, 0})); // bottom row 010, top 101
        l.palette = {0x000000, 0xFFFFFF};
        cases.push_back({"1 bit", picture_files::bmp(l), 3, 2,
                         pixels({255, 255, 255, 255, 0,   0,   0,   255, 255, 255, 255, 255,
                                 0,   0,   0,   255, 255, 255, 255, 255, 0,   0,   0,   255})});
    }
    {
        // The high half of a byte is the left pixel: 0x13 is index 1, red, then index 3, blue.
        BmpLayout l = bmpLayout(2, 1, 4, raw({0x13, 0, 0, 0}));
        l.palette.assign(palette.begin(), palette.end());
        // The table has four entries where 4 bits could address sixteen, so the header has to give
        // the count; in a BMP a count of 0 means the full table.
        l.coloursUsed = 4;
        cases.push_back({"4 bit", picture_files::bmp(l), 2, 1, pixels({255, 0, 0, 255, 0, 0, 255, 255})});
    }
    {
        // Index 7 lies past the four colours: black, not whatever follows the table.
        BmpLayout l = bmpLayout(2, 1, 8, raw({2, 7, 0, 0}));
        l.palette.assign(palette.begin(), palette.end());
        l.coloursUsed = 4;
        cases.push_back({"8 bit", picture_files::bmp(l), 2, 1, pixels({0, 255, 0, 255, 0, 0, 0, 255})});
    }
    // Pixels are little-endian words. 00 7C is 0x7C00, all five red bits set, and 1F 00 is 0x001F,
    // all five blue bits; a full 31 must widen to 255, not to 248.
    cases.push_back({"16 bit 555", picture_files::bmp(bmpLayout(2, 1, 16, raw({0x00, 0x7C, 0x1F, 0x00}))), 2,
                     1, pixels({255, 0, 0, 255, 0, 0, 255, 255})});
    {
        BmpLayout l = bmpLayout(2, 1, 16, raw({0xE0, 0x07, 0x00, 0xF8}));
        // Compression 3 means that the header's masks say where each colour lies. With these,
        // 0x07E0 is pure green and 0xF800 pure red.
        l.compression = 3;
        l.masks = {0xF800, 0x07E0, 0x001F};
        cases.push_back(
            {"16 bit 565", picture_files::bmp(l), 2, 1, pixels({0, 255, 0, 255, 255, 0, 0, 255})});
    }
    // Samples are stored blue, green, red, and the first stored row is the bottom one, so 4, 5, 6
    // comes out first, as 6, 5, 4.
    cases.push_back({"24 bit", picture_files::bmp(bmpLayout(1, 2, 24, raw({1, 2, 3, 0, 4, 5, 6, 0}))), 1, 2,
                     pixels({6, 5, 4, 255, 3, 2, 1, 255})});
    // The same bytes with a negative height: the first stored row is now the top one, and the
    // decoded height must still be the positive 2.
    cases.push_back({"24 bit top down",
                     picture_files::bmp(bmpLayout(1, -2, 24, raw({1, 2, 3, 0, 4, 5, 6, 0}))), 1, 2,
                     pixels({3, 2, 1, 255, 6, 5, 4, 255})});
    // Without an alpha mask the fourth byte is padding: its 4 is dropped and the pixel is opaque.
    // The next case has the same pixel bytes and a mask for the top byte, so there the 4 becomes
    // the alpha.
    cases.push_back({"32 bit without alpha", picture_files::bmp(bmpLayout(1, 1, 32, raw({1, 2, 3, 4}))), 1, 1,
                     pixels({3, 2, 1, 255})});
    {
        BmpLayout l = bmpLayout(1, 1, 32, raw({1, 2, 3, 4}));
        l.headerSize = 108;
        l.compression = 3;
        l.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        cases.push_back({"32 bit with alpha", picture_files::bmp(l), 1, 1, pixels({3, 2, 1, 4})});
    }
    {
        // Bottom row: a run of 3 of index 1, end of row; top row: literal 2 3 1, end of picture.
        BmpLayout l = bmpLayout(3, 2, 8, raw({3, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1}));
        // The literal's three indices are followed by a zero because RLE8 pads literals to an even
        // number of bytes. A decoder that did not skip it would take the closing 0, 1 out of step.
        l.compression = 1;
        l.palette.assign(palette.begin(), palette.end());
        l.coloursUsed = 4;
        cases.push_back({"RLE8", picture_files::bmp(l), 3, 2,
                         pixels({0,   255, 0, 255, 0,   0, 255, 255, 255, 0, 0, 255,
                                 255, 0,   0, 255, 255, 0, 0,   255, 255, 0, 0, 255})});
    }
    {
        // A jump of one pixel right leaves black; runs alternate the two halves.
        BmpLayout l = bmpLayout(4, 1, 4, raw({0, 2, 1, 0, 3, 0x23, 0, 1}));
        // The bytes 0, 2, 1, 0 move one pixel right and no row up; 3, 0x23 then writes indices 2,
        // 3, 2, which are green, blue, green.
        l.compression = 2;
        l.palette.assign(palette.begin(), palette.end());
        l.coloursUsed = 4;
        cases.push_back({"RLE4", picture_files::bmp(l), 4, 1,
                         pixels({0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255})});
    }
    {
        picture_files::Bytes core;
        // Written field by field because the 12-byte header has 16-bit sizes and three-byte
        // palette entries. The pixel offset, 14 + 12 + 6 = 32, leaves room for just two of the 256
        // colours that 8 bits can address. The row's index 1 picks the second entry, stored blue
        // first as 0x30, 0x20, 0x10.
        core.u8('B').u8('M').u32(0).u32(0).u32(14 + 12 + 6).u32(12).u16(1).u16(1).u16(1).u16(8);
        core.raw(raw({0, 0, 0, 0x30, 0x20, 0x10})).raw(raw({1, 0, 0, 0}));
        cases.push_back({"core header", core.data, 1, 1, pixels({0x10, 0x20, 0x30, 255})});
    }
    return cases;
}

TEST(PictureDecoding, BmpKinds) {
    for (const DecodeCase& c : bmpCases())
        expectDecodes(c, d3dx::decodeBmp);
}

TEST(PictureDecoding, TgaKinds) {
    // Each layout starts with the TGA image type (2 true colour, 3 grey, 1 colour mapped, 10 and
    // 11 their run-length forms), then width, height and bits per pixel. In the descriptor after
    // them, 0x20 means top row first and the low four bits count the alpha bits, so 0x28 is top
    // down with 8 bits of alpha.
    std::vector<DecodeCase> cases;
    cases.push_back({"true colour bottom up",
                     picture_files::tga({2, 1, 2, 24, 0, 0, {}, 0, raw({1, 2, 3, 4, 5, 6})}), 1, 2,
                     pixels({6, 5, 4, 255, 3, 2, 1, 255})});
    cases.push_back({"true colour top down with alpha",
                     picture_files::tga({2, 1, 2, 32, 0x28, 0, {}, 0, raw({1, 2, 3, 4, 5, 6, 7, 8})}), 1, 2,
                     pixels({3, 2, 1, 4, 7, 6, 5, 8})});
    cases.push_back({"grey", picture_files::tga({3, 2, 1, 8, 0x20, 0, {}, 0, raw({10, 200})}), 2, 1,
                     pixels({10, 10, 10, 255, 200, 200, 200, 255})});
    // The map's two 24-bit entries are stored blue first. The indices 1, 0 pick them in reverse
    // order, so a decoder that ignored the map's order would show here.
    cases.push_back({"colour mapped",
                     picture_files::tga({1, 2, 1, 8, 0x20, 24, raw({1, 2, 3, 4, 5, 6}), 2, raw({1, 0})}), 2,
                     1, pixels({6, 5, 4, 255, 3, 2, 1, 255})});
    // A packet's top bit marks a run and its low seven bits hold the count less one: 0x81 repeats
    // the next pixel twice, 0x00 is followed by one literal pixel.
    cases.push_back({"run length",
                     picture_files::tga({10, 3, 1, 24, 0x20, 0, {}, 0, raw({0x81, 1, 2, 3, 0x00, 9, 8, 7})}),
                     3, 1, pixels({3, 2, 1, 255, 3, 2, 1, 255, 7, 8, 9, 255})});
    // 0x83 is a run of four in a picture two pixels wide, so one packet has to carry on from the
    // first row into the second.
    cases.push_back({"run length grey", picture_files::tga({11, 2, 2, 8, 0, 0, {}, 0, raw({0x83, 50})}), 2, 2,
                     pixels({50, 50, 50, 255, 50, 50, 50, 255, 50, 50, 50, 255, 50, 50, 50, 255})});
    for (const DecodeCase& c : cases)
        expectDecodes(c, d3dx::decodeTga);
}

TEST(PictureDecoding, PngColourTypes) {
    std::vector<DecodeCase> cases;
    auto add = [&](const char* what, PngLayout layout, std::vector<std::uint8_t> expected) {
        cases.push_back({what, picture_files::png(layout), layout.width, layout.height, std::move(expected)});
    };
    // The leading bits of 0xA0 are 101: white, black, white. The five bits left over in the byte
    // are padding.
    add("grey 1 bit", {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {0xA0}, {}, {}},
        pixels({255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}));
    // 0x70 starts with the two-bit samples 01 and 11. The range 0 to 3 is stretched to 0 to 255,
    // so 1 becomes 85.
    add("grey 2 bits", {2, 1, PNG_COLOR_TYPE_GRAY, 2, false, {0x70}, {}, {}},
        pixels({85, 85, 85, 255, 255, 255, 255, 255}));
    add("grey 16 bits", {1, 1, PNG_COLOR_TYPE_GRAY, 16, false, {0x80, 0x00}, {}, {}},
        pixels({128, 128, 128, 255}));
    add("grey alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {40, 90}, {}, {}},
        pixels({40, 40, 40, 90}));
    // Sixteen-bit samples come high byte first and are brought down to eight bits: 0x1234 gives
    // 0x12.
    add("rgb 16 bits", {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {0xFF, 0xFF, 0x00, 0x00, 0x12, 0x34}, {}, {}},
        pixels({255, 0, 0x12, 255}));
    // The byte 0x10 holds index 1, then index 0. The second entry takes alpha 200; the first is
    // fully transparent and must still keep its colour.
    add("palette with transparency",
        {2, 1, PNG_COLOR_TYPE_PALETTE, 4, false, {0x10}, {0x112233, 0x445566}, {0, 200}},
        pixels({0x44, 0x55, 0x66, 200, 0x11, 0x22, 0x33, 0}));
    add("rgba 16 bits", {1, 1, PNG_COLOR_TYPE_RGBA, 16, false, {1, 0, 2, 0, 3, 0, 4, 0}, {}, {}},
        pixels({1, 2, 3, 4}));
    // Nine by seven is not a multiple of the 8 by 8 tile that PNG interlacing works in, so passes
    // with partly filled tiles are covered too.
    const d3dx::Image image = picture_files::pattern(9, 7, true);
    add("interlaced", {9, 7, PNG_COLOR_TYPE_RGBA, 8, true, image.rgba, {}, {}}, image.rgba);
    for (const DecodeCase& c : cases)
        expectDecodes(c, d3dx::decodePng);
}

// Runs of samples, as painted textures have, and a noisy band at the bottom: the picture compresses
// well enough to be read in one piece, and the noise makes the Paeth predictor's ties matter.
std::vector<std::uint8_t> runsOfSamples(std::uint32_t width, std::uint32_t height, std::uint32_t samples) {
    std::vector<std::uint8_t> rows;
    std::uint32_t noise = 7;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint32_t c = 0; c < samples; ++c) {
                noise = noise * 1103515245 + 12345;
                // Three bits of the noise give 0 to 7, so a speck is -3 to 4. The band is the last
                // twelfth of the rows: rows 176 to 191 of 192, or just the last of 12. The sum is
                // unsigned and wraps, and the cast keeps its low eight bits, so a negative speck
                // still lowers the sample by that much.
                const int speck = y >= height - height / 12 ? static_cast<int>(noise >> 24 & 7) - 3 : 0;
                rows.push_back(static_cast<std::uint8_t>((x / 4) * 37 + (y / 3) * 91 + c * 50 + speck));
            }
    return rows;
}

std::string zlibStream(const std::string& bytes, int level = 9) {
    // compressBound gives the worst-case length, so the output has room even at level 0, which
    // stores without compressing. compress2 takes size as the room and sets it to the length
    // written; without the resize below, the leftover zeros would count as bytes after the stream.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string stream(size, '\0');
    compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), level);
    stream.resize(size);
    return stream;
}

// The rows, each behind the same filter byte.
std::string filteredRows(const std::vector<std::uint8_t>& rows, std::uint32_t height, std::uint8_t filter = 0) {
    std::string raw;
    // height must not be 0 and has to divide the sample count, or the last samples would be lost.
    const std::size_t rowBytes = rows.size() / height;
    for (std::uint32_t y = 0; y < height; ++y) {
        // The samples are copied unchanged, which agrees with filter 0 alone. Any other known
        // filter would make a reader add neighbours to samples from which they were never
        // subtracted.
        raw.push_back(static_cast<char>(filter));
        raw.append(reinterpret_cast<const char*>(rows.data()) + y * rowBytes, rowBytes);
    }
    return raw;
}

// layout must describe the same picture as file, because decodePlainPng is told the layout here.
// libpng's reading is the reference for both the one-piece reader and decodePng.
void expectReadInOnePiece(const char* what, const std::string& file, const d3dx::PlainPng& layout) {
    const std::optional<d3dx::Image> reference = picture_files::pngAsLibpngReadsIt(bytesOf(file));
    ASSERT_TRUE(reference) << what;
    // Into exactly the picture's bytes (too few for RGBA's rows as stored), and with room for them.
    for (std::size_t room :
         {reference->rgba.size(), std::max(reference->rgba.size(), d3dx::plainRowBytes(layout))}) {
        // Stored rows carry a filter byte each. An RGBA picture of 6 by 192 has 4608 bytes of
        // pixels but 4800 as stored, so the first room is too small and the reader has to refuse
        // it.
        const bool fits = room >= d3dx::plainRowBytes(layout);
        std::vector<std::uint8_t> rgba(room);
        std::uint32_t reported = 0;
        // The callback receives a running total of rows, not the size of the latest batch: each
        // call must raise it and the last must reach the height. After a refusal it must still be
        // 0, so no rows may be announced that are then withdrawn.
        const auto arrived = [&](std::uint32_t rows) {
            EXPECT_GT(rows, reported) << what;
            reported = rows;
        };
        EXPECT_EQ(d3dx::decodePlainPng(bytesOf(file), layout, rgba, arrived), fits) << what << ", room " << room;
        EXPECT_EQ(reported, fits ? layout.height : 0) << what;
        if (!fits)
            continue;
        // The larger buffer can be longer than the picture. The pixels must stand at its front, so
        // the tail is cut off before comparing.
        rgba.resize(reference->rgba.size());
        EXPECT_EQ(rgba, reference->rgba) << what << ", room " << room;
    }
    const std::optional<d3dx::Image> decoded = d3dx::decodePng(bytesOf(file));
    ASSERT_TRUE(decoded) << what;
    EXPECT_EQ(decoded->rgba, reference->rgba) << what;
}

// Every filter on every 8-bit colour type, with widths that end inside a run, gives libpng's pixels.
TEST(PictureDecoding, PlainPngsAreReadInOnePieceAsLibpngReadsThem) {
    const std::pair<int, std::uint32_t> kinds[] = {{PNG_COLOR_TYPE_GRAY, 1},
                                                    {PNG_COLOR_TYPE_GRAY_ALPHA, 2},
                                                    {PNG_COLOR_TYPE_RGB, 3},
                                                    {PNG_COLOR_TYPE_RGBA, 4}};
    const std::pair<const char*, int> filters[] = {
        {"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB}, {"up", PNG_FILTER_UP},
        {"average", PNG_FILTER_AVG}, {"Paeth", PNG_FILTER_PAETH}};
    // Four colour types, five filters and two widths make 40 files. Runs are four pixels long, so
    // width 6 ends two pixels into a run and width 37 one pixel into it.
    for (const auto& [colourType, samples] : kinds)
        for (const auto& [name, filter] : filters)
            for (std::uint32_t width : {6u, 37u}) {
                const std::uint32_t height = 192;
                PngLayout layout{width, height, colourType, 8, false, runsOfSamples(width, height, samples), {}, {}};
                layout.filter = filter;
                const std::string what = std::to_string(samples) + " samples, " + name + ", width " + std::to_string(width);
                expectReadInOnePiece(what.c_str(), picture_files::png(layout), {width, height, samples, false, {}});
            }
}

// Indices past the alphas are opaque, past the palette black, as libpng expands them.
TEST(PictureDecoding, PalettedPngsAreReadInOnePieceAsLibpngReadsThem) {
    const std::uint32_t width = 64, height = 16;
    std::vector<std::uint8_t> indices;
    // Each row steps through the indices 0, 16, 32 up to 240, four pixels apiece. Those up to 96
    // have an alpha in the file, 112 to 192 have only a colour, and 208, 224 and 240 lie past the
    // 200 palette entries.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            indices.push_back(static_cast<std::uint8_t>((x / 4 + y / 2 * 16) % 16 * 16));
    std::string palette, alphas(100, '\0');
    for (int i = 0; i < 200; ++i)
        palette += std::string{static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i * 7)};
    for (int i = 0; i < 100; ++i)
        alphas[i] = static_cast<char>(i * 2);
    d3dx::PlainPng layout{width, height, 1, true, {}};
    // Builds the table the reader is expected to work from: RGBA for all 256 indices. Entries from
    // 200 on keep the zeros they were initialised with and only become opaque.
    for (int i = 0; i < 256; ++i) {
        if (i < 200)
            layout.palette[4 * i] = static_cast<std::uint8_t>(i), layout.palette[4 * i + 1] = static_cast<std::uint8_t>(255 - i),
            layout.palette[4 * i + 2] = static_cast<std::uint8_t>(i * 7);
        layout.palette[4 * i + 3] = static_cast<std::uint8_t>(i < 100 ? i * 2 : 255);
    }
    const std::string file = picture_files::pngOfChunks(
        width, height, PNG_COLOR_TYPE_PALETTE,
        picture_files::pngChunk("PLTE", palette) + picture_files::pngChunk("tRNS", alphas) +
            picture_files::pngChunk("IDAT", zlibStream(filteredRows(indices, height))) +
            picture_files::pngChunk("IEND", ""));
    expectReadInOnePiece("palette", file, layout);
}

// What is not one sound stream of exactly the rows goes to libpng, which reads or refuses it as
// always; nothing here is read differently than libpng reads it.
TEST(PictureDecoding, UnusualImageDataIsLeftToLibpng) {
    const std::uint32_t width = 40, height = 12;
    const std::vector<std::uint8_t> rows = runsOfSamples(width, height, 3);
    const std::string raw = filteredRows(rows, height);
    const std::string stream = zlibStream(raw);
    auto png = [&](const std::string& chunks) { return picture_files::pngOfChunks(width, height, 2, chunks); };
    auto idat = [](const std::string& data) { return picture_files::pngChunk("IDAT", data); };
    const std::string end = picture_files::pngChunk("IEND", "");
    std::string badChecksum = stream;
    // A zlib stream ends with its checksum, so flipping a bit in the last byte leaves the
    // compressed data itself intact.
    badChecksum.back() ^= 1;
    std::string badFilter = raw;
    // Row 3 starts at byte 3 * 121 = 363, and its first byte is the filter. PNG defines 0 to 4, so
    // 5 is the first unknown one.
    badFilter[3 * (1 + width * 3)] = 5;
    std::string badCrc = idat(stream.substr(10));
    // The chunk's last four bytes are its CRC; its data stays correct.
    badCrc.back() ^= 1;
    const std::pair<const char*, std::string> cases[] = {
        {"bytes after the stream", png(idat(stream + std::string(2, '\0')) + end)},
        {"the stream's checksum broken", png(idat(badChecksum) + end)},
        {"a row too few", png(idat(zlibStream(raw.substr(0, raw.size() - 1 - width * 3))) + end)},
        {"a row too many", png(idat(zlibStream(raw + raw.substr(0, 1 + width * 3))) + end)},
        {"an unknown filter", png(idat(zlibStream(badFilter)) + end)},
        {"a text between the image data", png(idat(stream.substr(0, 10)) + picture_files::pngChunk("tEXt", std::string("a\0b", 3)) + idat(stream.substr(10)) + end)},
        {"the second chunk's CRC broken", png(idat(stream.substr(0, 10)) + badCrc + end)},
        {"a critical chunk after the image data", png(idat(stream) + picture_files::pngChunk("QQQQ", "") + end)},
        {"no end chunk", png(idat(stream))},
        {"hardly compressed", png(idat(zlibStream(raw, 0)) + end)},
    };
    for (const auto& [what, file] : cases) {
        // The buffer's 1920 bytes exceed the 12 * 121 = 1452 bytes of the stored rows, so a
        // refusal below cannot come from lack of room.
        std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
        EXPECT_FALSE(d3dx::decodePlainPng(bytesOf(file), {width, height, 3, false, {}}, rgba, nullptr)) << what;
        const std::optional<d3dx::Image> reference = picture_files::pngAsLibpngReadsIt(bytesOf(file));
        const std::optional<d3dx::Image> decoded = d3dx::decodePng(bytesOf(file));
        // Only agreement with libpng is asked for, not success. Once both are known to hold a
        // picture or both to be empty, testing decoded is enough before reading either.
        ASSERT_EQ(decoded.has_value(), reference.has_value()) << what;
        if (decoded) {
            EXPECT_EQ(decoded->rgba, reference->rgba) << what;
        }
    }
}

TEST(PictureDecoding, JpegIsCloseToItsSource) {
    const d3dx::Image source = picture_files::pattern(32, 24, false);
    for (bool grey : {false, true}) {
        const std::optional<d3dx::Image> image =
            d3dx::decodeJpeg(bytesOf(picture_files::jpeg(source, grey, 95)));
        ASSERT_TRUE(image) << grey;
        ASSERT_EQ(image->width, 32u);
        ASSERT_EQ(image->height, 24u);
        double error = 0;
        // JPEG is lossy, so the pixels are compared on average: the red samples of the 768 pixels
        // may differ by less than 3 each in the mean. Alpha must be exactly 255, as the format
        // stores none.
        for (std::size_t i = 0; i < source.rgba.size(); i += 4) {
            error += std::abs(image->rgba[i] - source.rgba[i]);
            if (grey) {
                EXPECT_EQ(image->rgba[i], image->rgba[i + 2]);
            }
            EXPECT_EQ(image->rgba[i + 3], 255);
        }
        EXPECT_LT(error / (source.rgba.size() / 4), 3.0) << grey;
    }
}

// Pairs a file with the decoder meant for it, so that one loop can run all formats.
struct Decoder {
    const char* name;
    std::optional<d3dx::Image> (*decode)(std::span<const std::uint8_t>);
    std::string file;
};

std::vector<Decoder> validFiles() {
    const d3dx::Image image = picture_files::pattern(8, 4, true);
    // Each file has to need its very last byte, because the truncation test expects a refusal at
    // every shorter length. In the run-length TGA, 0x9F is one run of 32 pixels, which fills the
    // whole 8 by 4 picture.
    return {
        {"bmp", d3dx::decodeBmp, picture_files::bmp24(image)},
        {"png", d3dx::decodePng, picture_files::pngRgba(image)},
        {"jpeg", d3dx::decodeJpeg, picture_files::jpeg(image, false, 90)},
        {"tga", d3dx::decodeTga,
         picture_files::tga({2, 8, 4, 24, 0, 0, {}, 0, std::string(8 * 4 * 3, '\x40')})},
        {"tga rle", d3dx::decodeTga, picture_files::tga({10, 8, 4, 24, 0, 0, {}, 0, raw({0x9F, 1, 2, 3})})},
    };
}

TEST(PictureDecoding, TruncatedFilesAreRejected) {
    for (const Decoder& d : validFiles()) {
        // The whole file must decode first; otherwise the refusals below would prove nothing about
        // the cut.
        ASSERT_TRUE(d.decode(bytesOf(d.file))) << d.name;
        for (std::size_t size = 0; size < d.file.size(); ++size)
            EXPECT_FALSE(d.decode(bytesOf(d.file.substr(0, size)))) << d.name << " cut at " << size;
    }
}

TEST(PictureDecoding, HugeDeclaredSizesAreRefusedBeforeAllocating) {
    // Each file declares a picture far larger than its bytes could hold; under the address sanitizer an
    // allocation of the declared size would abort.
    std::string png =
        picture_files::png({16, 16, PNG_COLOR_TYPE_RGBA, 8, false, std::vector<std::uint8_t>(1024), {}, {}});
    auto setBigEndian = [](std::string& file, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    // Width and height are the first fields of the IHDR chunk, behind the 8-byte signature, the
    // chunk's length and its type: bytes 16 and 20.
    setBigEndian(png, 16, 16384);
    setBigEndian(png, 20, 16384);
    std::string jpeg = picture_files::jpeg(picture_files::pattern(16, 16, false), false, 80);
    // Looks for the baseline frame header, marker FF C0. Two length bytes and one precision byte
    // follow the marker, so the height lies at i + 5 and the width at i + 7, two bytes each. The
    // bound on i + 8 keeps the patch inside the file.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (static_cast<std::uint8_t>(jpeg[i]) == 0xFF && static_cast<std::uint8_t>(jpeg[i + 1]) == 0xC0) {
            jpeg[i + 5] = jpeg[i + 6] = jpeg[i + 7] = jpeg[i + 8] = '\x3F'; // 16191 x 16191
            break;
        }
    // The 64 bytes of the run-length TGA could give at most a few runs of 128 pixels, against 256
    // million declared. The last BMP differs: its 100000 one-bit pixels need 12500 bytes and all
    // are there, so it has to be refused for its width.
    const Decoder cases[] = {
        {"png", d3dx::decodePng, png},
        {"jpeg", d3dx::decodeJpeg, jpeg},
        {"tga", d3dx::decodeTga,
         picture_files::tga({2, 65535, 65535, 32, 0, 0, {}, 0, std::string(64, '\0')})},
        {"tga rle", d3dx::decodeTga,
         picture_files::tga({10, 16000, 16000, 32, 0, 0, {}, 0, std::string(64, '\xFF')})},
        {"bmp rle", d3dx::decodeBmp,
         picture_files::bmp({16384, 16384, 8, 1, 40, std::vector<std::uint32_t>(256), 0, {}, raw({0, 1})})},
        {"bmp", d3dx::decodeBmp,
         picture_files::bmp({16384, 16384, 24, 0, 40, {}, 0, {}, std::string(64, '\0')})},
        {"bmp too wide", d3dx::decodeBmp,
         picture_files::bmp({100000, 1, 1, 0, 40, {0, 0}, 0, {}, std::string(12500, '\0')})},
    };
    for (const Decoder& d : cases)
        EXPECT_FALSE(d.decode(bytesOf(d.file))) << d.name;
}

const std::filesystem::path kShared = LK_SHARED_TESTDATA;

// A file that cannot be opened gives an empty string, which then shows up as a failed decode.
// Binary mode keeps line-end bytes as they are.
std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PictureDecoding, PngSuite) {
    const auto folder = kShared / "pngsuite";
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "no PngSuite";
    int checked = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        const std::string name = file.path().filename().string();
        if (file.path().extension() != ".png")
            continue;
        const std::string bytes = readWhole(file.path());
        const std::optional<d3dx::Image> image = d3dx::decodePng(bytesOf(bytes));
        // The picture check refuses at once what the decoder would refuse later.
        const bool passesCheck = d3dx::readImageInfo(bytesOf(bytes)).has_value();
        // The suite marks its corrupt files with a leading x. Both the decoder and the header
        // check must refuse them, and they do not add to checked.
        if (name[0] == 'x') {
            EXPECT_FALSE(image) << name << " is corrupt";
            EXPECT_FALSE(passesCheck) << name << " passes the picture check";
            continue;
        }
        EXPECT_TRUE(passesCheck) << name;
        ASSERT_TRUE(image) << name;
        ++checked;
        // Interlaced files hold the same pixels as their plain twins.
        if (name.starts_with("basi")) {
            // Twins differ in the prefix alone: basi0g01.png is compared with basn0g01.png.
            const auto twin = folder / ("basn" + name.substr(4));
            const std::optional<d3dx::Image> plain = d3dx::decodePng(bytesOf(readWhole(twin)));
            ASSERT_TRUE(plain) << twin;
            EXPECT_EQ(image->rgba, plain->rgba) << name;
        }
    }
    // Without this a folder that is present but empty would pass.
    EXPECT_GT(checked, 100);
}

TEST(PictureDecoding, BmpSuite) {
    const auto folder = kShared / "bmpsuite";
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "no BMP Suite";
    // The 24-bit file holds the picture without loss, so it serves as the measure for the others.
    const std::optional<d3dx::Image> reference =
        d3dx::decodeBmp(bytesOf(readWhole(folder / "good" / "rgb24.bmp")));
    ASSERT_TRUE(reference);
    for (const auto& file : std::filesystem::directory_iterator(folder / "good")) {
        const std::string name = file.path().filename().string();
        const std::optional<d3dx::Image> image = d3dx::decodeBmp(bytesOf(readWhole(file.path())));
        ASSERT_TRUE(image) << name;
        // All good files must decode, but only these are compared by pixel. The size checks come
        // first because the loop indexes the reference by the other picture's length.
        if (name.starts_with("rgb") || name == "pal8.bmp" || name == "pal8rle.bmp" ||
            name == "pal8topdown.bmp" || name == "pal8v4.bmp" || name == "pal8v5.bmp" ||
            name == "pal8os2.bmp") {
            ASSERT_EQ(image->width, reference->width) << name;
            ASSERT_EQ(image->height, reference->height) << name;
            double difference = 0;
            for (std::size_t i = 0; i < image->rgba.size(); ++i)
                difference += std::abs(image->rgba[i] - reference->rgba[i]);
            EXPECT_LT(difference / image->rgba.size(), 12.0) << name; // 16-bit and paletted files lose detail
        }
    }
    for (const auto& file : std::filesystem::directory_iterator(folder / "bad"))
        d3dx::decodeBmp(bytesOf(readWhole(file.path()))); // refused or read, never a crash
}

TEST(DdsFile, ReadsWhatItWritesAndRefusesShortFiles) {
    for (d3d::Format format : {d3d::D3DFMT_DXT1, d3d::D3DFMT_DXT5, d3d::D3DFMT_A8R8G8B8, d3d::D3DFMT_R5G6B5,
                               d3d::D3DFMT_A1R5G5B5, d3d::D3DFMT_X8R8G8B8}) {
        // A level count of 0 asks for the full chain: 8x4, 4x2, 2x1 and 1x1.
        d3d::Texture* texture = nullptr;
        ASSERT_EQ(d3d::Texture::create(8, 4, 0, 0, format, d3d::D3DPOOL_SCRATCH, &texture), d3d::S_OK);
        for (std::uint32_t level = 0; level < texture->levelCount(); ++level) {
            d3d::LockedRect rect;
            texture->lockRect(level, &rect);
            // Each level gets a different first byte, so levels written or read in the wrong order
            // would not compare equal. The pointer is valid only until unlockRect.
            static_cast<std::uint8_t*>(rect.bits)[0] = static_cast<std::uint8_t>(level + 1);
            texture->unlockRect(level);
        }
        const std::vector<std::uint8_t> file = d3dx::writeDds(*texture);
        EXPECT_EQ(file[4], 124); // the classic header
        const std::optional<d3dx::DdsFile> dds = d3dx::readDds(file);
        ASSERT_TRUE(dds) << format;
        EXPECT_EQ(dds->format, format);
        EXPECT_EQ(dds->width, 8u);
        EXPECT_EQ(dds->height, 4u);
        ASSERT_EQ(dds->levels.size(), texture->levelCount());
        for (std::uint32_t level = 0; level < texture->levelCount(); ++level) {
            const auto expected = texture->levelBytes(level);
            // Given both ends of both ranges, std::equal also fails when the lengths differ.
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dds->levels[level].begin(),
                                   dds->levels[level].end()))
                << format << " level " << level;
        }
        for (std::size_t size = 0; size < file.size(); ++size)
            EXPECT_FALSE(d3dx::readDds(std::span(file).first(size))) << format << " cut at " << size;
        texture->release();
    }
}

TEST(DdsFile, RefusesCubeMapsVolumesAndUnknownFormats) {
    d3d::Texture* texture = nullptr;
    ASSERT_EQ(d3d::Texture::create(4, 4, 0, 0, d3d::D3DFMT_DXT1, d3d::D3DPOOL_SCRATCH, &texture), d3d::S_OK);
    const std::vector<std::uint8_t> good = d3dx::writeDds(*texture);
    texture->release();
    // Overwrites four bytes, lowest first as DDS stores them, in a copy, so each case changes one
    // field of an otherwise good file. The offsets below are 4 for the magic number plus the
    // field's place in the header.
    auto patched = [&](std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> file = good;
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return file;
    };
    // Shows that the unpatched file is accepted, which ties each refusal below to its patch.
    EXPECT_TRUE(d3dx::readDds(good));
    EXPECT_FALSE(d3dx::readDds(patched(4 + 108, 0x200)));    // cube map
    EXPECT_FALSE(d3dx::readDds(patched(4 + 108, 0x200000))); // volume
    EXPECT_FALSE(d3dx::readDds(patched(4 + 80, d3d::makeFourCC('D', 'X', '1', '0'))));
    EXPECT_FALSE(d3dx::readDds(patched(4 + 24, 9)));         // more levels than a 4x4 texture has
    EXPECT_FALSE(d3dx::readDds(patched(4 + 12, 16384 * 2))); // width beyond the largest texture
}

} // namespace

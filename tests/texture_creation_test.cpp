/*
 * Creates textures from generated pictures, DDS data and fill callbacks, and checks the stored
 * bytes or the decoded pixels of their levels. Typically a picture goes in as an encoded file in
 * memory through fromFile, and level decodes what comes out back to RGBA. The results are held
 * against the source within an error set per format, or byte for byte against a second way of
 * making them, such as a run on one core or the encoding of a whole level at once. Textures are
 * released by hand, so their bytes have to be compared or copied before that.
 */
#include "editor/picture/bmp_reader.h"
#include "editor/picture/fill_from_picture.h"
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/fill_texture.h"
#include "platform/d3dx/pixel_codec.h"
#include "platform/d3dx/texture_creation.h"
#include "platform/win/native_path.h"
#include "tests/support/fake_direct3d.h"
#include "tests/support/one_core.h"
#include "tests/support/picture_files.h"
#include "tests/support/temp_dir.h"
#include <cmath>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <png.h>

namespace {

// The span is a view, so the string has to outlive it. A temporary string lasts until the end of
// the full expression, which is long enough for the call it is passed to.
std::span<const std::uint8_t> bytesOf(const std::string& file) {
    return {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
}

// Creates the texture without a device, with default size and level count. A failure is recorded
// but does not end the test, so the result can be null. The caller has to release the texture. A
// colour key of 0 means that no colour is keyed out.
d3d::Texture* fromFile(const std::string& file, d3d::Format format,
                       std::uint32_t mipFilter = d3dx::D3DX_DEFAULT, std::uint32_t colourKey = 0) {
    d3d::Texture* texture = nullptr;
    const d3d::HRESULT result = d3dx::createTextureFromFileInMemoryEx(
        nullptr, bytesOf(file), d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT, 0, format,
        d3d::D3DPOOL_SCRATCH, d3dx::D3DX_DEFAULT, mipFilter, colourKey, nullptr, nullptr, &texture);
    EXPECT_EQ(result, d3d::S_OK);
    return texture;
}

// Decodes with the level's own width and height, as the sizes shrink down the chain.
std::vector<std::uint8_t> level(const d3d::Texture& texture, std::uint32_t i) {
    return d3dx::decodeLevel(texture.format(), texture.levelBytes(i), texture.levelWidth(i),
                             texture.levelHeight(i));
}

// Peak signal-to-noise ratio in decibels over the chosen channels of RGBA pixels; higher is
// closer. A mean squared error of 65.025 gives 10 * log10(65025 / 65.025) = 30. Equal pictures
// would divide by zero, so they get 99 instead. The bytes become int before the subtraction, so
// negative differences do not wrap.
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int firstChannel,
            int channels) {
    double squared = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        for (int c = firstChannel; c < firstChannel + channels; ++c, ++count)
            squared += (a[i + c] - b[i + c]) * double(a[i + c] - b[i + c]);
    return squared == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (squared / count));
}

// The worst single channel value, where psnr averages: one bad pixel in a large picture shows here
// but hardly moves the PSNR.
int largestError(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int firstChannel,
                 int channels) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        for (int c = firstChannel; c < firstChannel + channels; ++c)
            largest = std::max(largest, std::abs(a[i + c] - b[i + c]));
    return largest;
}

// Multiplies colour by alpha and leaves alpha alone. Adding 127 before the division rounds to the
// nearest value: 200 at alpha 128 gives (25600 + 127) / 255 = 100. The argument is a copy, so the
// caller's pixels stay as they were.
std::vector<std::uint8_t> premultiplied(std::vector<std::uint8_t> rgba) {
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<std::uint8_t>((rgba[i + c] * rgba[i + 3] + 127) / 255);
    return rgba;
}

TEST(TextureCreation, RoundTripThroughTheDdsFileStaysWithinEachFormatsError) {
    const d3dx::Image source = picture_files::pattern(64, 32, true);
    const std::string file = picture_files::pngRgba(source);
    // Colour: the largest error per channel, or for DXT a least PSNR; alpha likewise.
    struct Case {
        d3d::Format format;
        // -1 means that colourPsnr applies instead.
        int colourError;
        double colourPsnr;
        int alphaError; // -1: alpha reads 255; -2: alpha cut at half
        // Set for DXT2 and DXT4, which store colour already multiplied by alpha.
        bool premultipliedColour;
    };
    // The bounds for the plain formats are half a quantisation step. Five bits have steps of 255 /
    // 31, about 8.2, so rounding is off by at most 4; four bits have steps of 17, so by at most 8.
    // The alpha of DXT2 and DXT3 has four bits as well, hence their 8, while DXT4 and DXT5
    // interpolate alpha within a block and come closer.
    const Case cases[] = {
        {d3d::D3DFMT_A8R8G8B8, 0, 0, 0, false}, {d3d::D3DFMT_X8R8G8B8, 0, 0, -1, false},
        {d3d::D3DFMT_R5G6B5, 4, 0, -1, false},  {d3d::D3DFMT_A1R5G5B5, 4, 0, -2, false},
        {d3d::D3DFMT_A4R4G4B4, 8, 0, 8, false}, {d3d::D3DFMT_DXT1, -1, 30, -2, false},
        {d3d::D3DFMT_DXT2, -1, 30, 8, true},    {d3d::D3DFMT_DXT3, -1, 30, 8, false},
        {d3d::D3DFMT_DXT4, -1, 30, 2, true},    {d3d::D3DFMT_DXT5, -1, 30, 2, false},
    };
    for (const Case& c : cases) {
        d3d::Texture* texture = fromFile(file, c.format);
        ASSERT_TRUE(texture) << c.format;
        // 64x32 halves to 32x16, 16x8, 8x4, 4x2, 2x1 and 1x1, seven levels with the top one.
        EXPECT_EQ(texture->levelCount(), 7u);
        const std::vector<std::uint8_t> written = d3dx::writeDds(*texture);
        const std::optional<d3dx::DdsFile> read = d3dx::readDds(written);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->levels.size(), 7u);
        std::vector<std::uint8_t> decoded = d3dx::decodeLevel(c.format, read->levels[0], 64, 32);
        std::vector<std::uint8_t> expected = source.rgba;
        if (c.alphaError == -2) // DXT1 and A1R5G5B5 keep colour only where alpha is at least half
            for (std::size_t i = 0; i < expected.size(); i += 4)
                if (expected[i + 3] < 128 && c.format == d3d::D3DFMT_DXT1)
                    expected[i] = expected[i + 1] = expected[i + 2] = decoded[i] = decoded[i + 1] =
                        decoded[i + 2] = 0;
        // Multiplying by a small alpha loses colour precision that decoding cannot bring back.
        // Weighting both sides by alpha compares what was really stored, so nearly transparent
        // texels do not spoil the PSNR.
        if (c.premultipliedColour) {
            expected = premultiplied(expected);
            decoded = premultiplied(decoded);
        }
        if (c.colourError >= 0)
            EXPECT_LE(largestError(decoded, expected, 0, 3), c.colourError) << c.format;
        else
            EXPECT_GE(psnr(decoded, expected, 0, 3), c.colourPsnr) << c.format;
        for (std::size_t i = 3; i < decoded.size(); i += 4) {
            // -1 here means that no exact value is expected and the source alpha is compared
            // within alphaError. The cut formats give 255 from 128 upwards and 0 below.
            const int want = c.alphaError == -1   ? 255
                             : c.alphaError == -2 ? (source.rgba[i] >= 128 ? 255 : 0)
                                                  : -1;
            if (want >= 0)
                ASSERT_EQ(decoded[i], want) << c.format << " texel " << i / 4;
            else
                ASSERT_LE(std::abs(decoded[i] - source.rgba[i]), c.alphaError)
                    << c.format << " texel " << i / 4;
        }
        texture->release();
    }
}

// Pixels are little-endian: A8R8G8B8 stores blue, green, red, alpha; a missing alpha reads 255.
// Formats with channels of whole bytes are read byte by byte, the others through their masks.
TEST(PixelCodec, LevelsDecodeEachChannelFromWhereTheFormatStoresIt) {
    struct Case {
        d3d::Format format;
        std::vector<std::uint8_t> bytes; // two pixels
        std::vector<std::uint8_t> rgba;
        // Where red, green, blue and alpha lie within a pixel's bytes, with -1 for a channel the
        // format lacks. Empty for formats whose channels are not whole bytes.
        std::optional<std::array<int, 4>> byteChannels;
    };
    // For X8R8G8B8 the fourth bytes 0x00 and 0x7F must be ignored. In R5G6B5 the bytes 00 F8 form
    // 0xF800, all red bits set, and E0 07 form 0x07E0, all green bits. In A4R4G4B4 the bytes 0F F0
    // form 0xF00F: alpha and blue full, red and green zero.
    const Case cases[] = {
        {d3d::D3DFMT_A8R8G8B8, {0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x80, 0x01},
         {0x30, 0x20, 0x10, 0x40, 0x80, 0x00, 0xFF, 0x01}, std::array{2, 1, 0, 3}},
        {d3d::D3DFMT_X8R8G8B8, {0x10, 0x20, 0x30, 0x00, 0xFF, 0x00, 0x80, 0x7F},
         {0x30, 0x20, 0x10, 0xFF, 0x80, 0x00, 0xFF, 0xFF}, std::array{2, 1, 0, -1}},
        {d3d::D3DFMT_R5G6B5, {0x00, 0xF8, 0xE0, 0x07}, {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF}, std::nullopt},
        {d3d::D3DFMT_A4R4G4B4, {0x0F, 0xF0, 0xF0, 0x0F}, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(d3dx::byteChannels(c.format), c.byteChannels);
        EXPECT_EQ(d3dx::decodeLevel(c.format, c.bytes, 2, 1), c.rgba);
    }
}

TEST(TextureCreation, MipLevelsAverageInLinearLight) {
    d3dx::Image board{8, 8, {}, false};
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            // A checkerboard of single pixels: any 2x2 block holds two white and two black ones,
            // so the smaller levels come out as one even grey.
            const std::uint8_t v = (x + y) % 2 ? 255 : 0;
            board.rgba.insert(board.rgba.end(), {v, v, v, 255});
        }
    d3d::Texture* texture = fromFile(picture_files::pngRgba(board), d3d::D3DFMT_A8R8G8B8);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->levelCount(), 4u);
    for (std::uint32_t i = 1; i < 4; ++i)
        for (std::uint8_t value : level(*texture, i)) {
            if (value == 255)
                continue; // alpha
            // Half the light of white is stored as about 188 on the sRGB curve. Averaging the
            // stored bytes directly would give 127 or 128 and fall far below this bound.
            EXPECT_GE(value, 186) << "level " << i;
            EXPECT_LE(value, 190) << "level " << i;
        }
    texture->release();
}

// The share of texels whose alpha is at least 127, from 0 to 1. The input must hold at least one
// pixel, as the division is by their number.
double coverage(const std::vector<std::uint8_t>& rgba) {
    std::size_t passing = 0;
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        passing += rgba[i] >= 127;
    return double(passing) / (rgba.size() / 4);
}

TEST(TextureCreation, AlphaTestCoverageIsKeptDownTheChain) {
    // A fence: one opaque column in four, and a grid of opaque dots.
    d3dx::Image fence{128, 128, {}, true};
    for (std::uint32_t y = 0; y < 128; ++y)
        for (std::uint32_t x = 0; x < 128; ++x)
            fence.rgba.insert(fence.rgba.end(),
                              {90, 140, 60, static_cast<std::uint8_t>(x % 4 == 0 ? 255 : 0)});
    d3dx::Image dots = fence;
    // i / 4 is the pixel index, from which % 128 gives the column and / 128 the row. Dots stand
    // where both are multiples of 3: 43 columns by 43 rows, or 1849 of 16384 pixels, a coverage of
    // about 0.11 against 0.25 for the fence.
    for (std::size_t i = 0; i < dots.rgba.size(); i += 4)
        dots.rgba[i + 3] = (i / 4 % 128) % 3 == 0 && (i / 4 / 128) % 3 == 0 ? 255 : 0;
    for (const d3dx::Image* picture : {&fence, &dots}) {
        for (d3d::Format format : {d3d::D3DFMT_A8R8G8B8, d3d::D3DFMT_DXT5}) {
            d3d::Texture* texture = fromFile(picture_files::pngRgba(*picture), format,
                                             d3dx::D3DX_FILTER_BOX | d3dx::D3DX_FILTER_KEEP_ALPHA_COVERAGE);
            ASSERT_TRUE(texture);
            const double top = coverage(level(*texture, 0));
            // Down to 4x4, where one texel is 1/16 of the level; smaller levels cannot come closer.
            for (std::uint32_t i = 1; texture->levelWidth(i) >= 4; ++i)
                EXPECT_NEAR(coverage(level(*texture, i)), top, 0.05) << format << " level " << i;
            texture->release();
        }
        // Plain averaging loses the fence at once: the contrast the filter is for.
        d3d::Texture* plain = fromFile(picture_files::pngRgba(*picture), d3d::D3DFMT_A8R8G8B8);
        // Two halvings average four columns of the fence into one, so its alpha falls to about 255
        // / 4 = 64. That is below the threshold of 127 everywhere, and the coverage drops from
        // 0.25 to 0.
        EXPECT_LT(coverage(level(*plain, 2)), coverage(level(*plain, 0)) - 0.05);
        plain->release();
    }
}

TEST(TextureCreation, DefaultsAndStoredLevels) {
    d3d::Texture* texture = nullptr;
    // With no picture to take a format from, an unknown format becomes A8R8G8B8. The longer side
    // sets the number of levels: 16x4, 8x2, 4x1, 2x1 and 1x1.
    ASSERT_EQ(d3dx::createTexture(nullptr, 16, 4, d3dx::D3DX_DEFAULT, 0, d3d::D3DFMT_UNKNOWN,
                                  d3d::D3DPOOL_MANAGED, &texture),
              d3d::S_OK);
    EXPECT_EQ(texture->format(), d3d::D3DFMT_A8R8G8B8);
    EXPECT_EQ(texture->levelCount(), 5u);
    texture->release();

    // A picture without alpha becomes X8R8G8B8; a DDS file keeps its format and stored levels.
    d3d::Texture* opaque =
        fromFile(picture_files::bmp24(picture_files::pattern(8, 8, false)), d3d::D3DFMT_UNKNOWN);
    EXPECT_EQ(opaque->format(), d3d::D3DFMT_X8R8G8B8);
    d3d::Texture* dxt =
        fromFile(picture_files::pngRgba(picture_files::pattern(8, 8, true)), d3d::D3DFMT_DXT5);
    const std::vector<std::uint8_t> dds = d3dx::writeDds(*dxt);
    d3d::Texture* again = fromFile(std::string(dds.begin(), dds.end()), d3d::D3DFMT_UNKNOWN);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->format(), d3d::D3DFMT_DXT5);
    // Equal bytes show that the stored blocks were taken over as they are; decoding and encoding
    // them again could change them.
    EXPECT_EQ(d3dx::writeDds(*again), dds);
    opaque->release();
    dxt->release();
    again->release();
}

// A DDS file's stored levels are copied when they cover the texture; otherwise its top level is
// decoded and the missing levels are made from it.
TEST(TextureCreation, DdsFilesAreDecodedOnlyWhereALevelIsMade) {
    d3d::Texture* dxt = fromFile(picture_files::pngRgba(picture_files::pattern(8, 8, true)), d3d::D3DFMT_DXT5);
    const std::vector<std::uint8_t> full = d3dx::writeDds(*dxt);
    // Builds a DDS file that holds a single level: a texture created with one level gets the
    // finished top level of dxt copied in and is then written out.
    d3d::Texture* topOnly = nullptr;
    ASSERT_EQ(d3dx::createTexture(nullptr, 8, 8, 1, 0, d3d::D3DFMT_DXT5, d3d::D3DPOOL_SCRATCH, &topOnly), d3d::S_OK);
    d3d::LockedRect locked;
    topOnly->lockRect(0, &locked);
    // One copy for the whole level is right only while its block rows lie in memory without gaps,
    // as levelBytes has them.
    std::memcpy(locked.bits, dxt->levelBytes(0).data(), dxt->levelBytes(0).size());
    topOnly->unlockRect(0);
    const std::vector<std::uint8_t> single = d3dx::writeDds(*topOnly);
    topOnly->release();

    struct Case {
        const char* name;
        // A reference to full or single, so both have to outlive the cases and the copies of them
        // made in the loop below.
        const std::vector<std::uint8_t>& file;
        d3d::Format format;
        std::uint32_t storedLevels; // copied byte for byte; the rest are made
    };
    // Asking for another format leaves nothing to copy: even the top level has to be decoded and
    // encoded anew.
    const Case cases[] = {
        {"every level stored", full, d3d::D3DFMT_UNKNOWN, 4},
        {"another format", full, d3d::D3DFMT_A8R8G8B8, 0},
        {"only the top stored", single, d3d::D3DFMT_UNKNOWN, 1},
    };
    const TempDir dir;
    // Each case runs from memory and from disk, because the two go in through different functions
    // and have to give the same levels.
    for (const auto& [c, onDisk] : {std::pair{cases[0], false}, {cases[0], true}, {cases[1], false},
                                    {cases[1], true}, {cases[2], false}, {cases[2], true}}) {
        SCOPED_TRACE(testing::Message() << c.name << (onDisk ? ", from a file" : ", from memory"));
        const std::string bytes(c.file.begin(), c.file.end());
        d3d::Texture* loaded = nullptr;
        if (onDisk) {
            const std::string path = win::fromNative(dir.write("textur.dds", bytes).string());
            EXPECT_EQ(d3dx::createTextureFromFileEx(nullptr, path, d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT,
                                                    d3dx::D3DX_DEFAULT, 0, c.format, d3d::D3DPOOL_SCRATCH,
                                                    d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT, 0, nullptr, nullptr,
                                                    &loaded),
                      d3d::S_OK);
        } else {
            loaded = fromFile(bytes, c.format);
        }
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->levelCount(), 4u);
        // Made levels are those of the decoded top level taken as a picture.
        const d3dx::Image top{8, 8, level(*dxt, 0), true};
        d3d::Texture* fromTop = fromFile(picture_files::pngRgba(top), loaded->format());
        for (std::uint32_t i = 0; i < 4; ++i) {
            // A stored level has to match the texture the file was written from, a made one the
            // texture built from the decoded top level. For the file with only its top stored,
            // level 0 is compared with dxt and levels 1 to 3 with fromTop.
            const std::span<const std::uint8_t> expected = (i < c.storedLevels ? dxt : fromTop)->levelBytes(i);
            const std::span<const std::uint8_t> got = loaded->levelBytes(i);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin(), got.end())) << i;
        }
        fromTop->release();
        loaded->release();
    }
    dxt->release();
}

TEST(TextureCreation, TexturesForTheDeviceFitItsLargestSides) {
    CallLog log;
    d3d::Caps caps = windowedHardwareCaps();
    caps.maxTextureWidth = 8;
    caps.maxTextureHeight = 4;
    auto* device = new RecordingDevice(log, caps, {});
    const std::string file = picture_files::pngRgba(picture_files::pattern(16, 16, false));
    struct Case {
        d3d::Device* device;
        d3d::Pool pool;
        std::uint32_t width, height;
    };
    // The limit applies only when there is a device and the pool is not the scratch pool, whose
    // textures the device does not use. Each side is cut down by itself, so the 16x16 picture
    // becomes 8x4 and loses its proportions.
    for (const Case& c :
         {Case{device, d3d::D3DPOOL_MANAGED, 8, 4}, Case{device, d3d::D3DPOOL_SCRATCH, 16, 16},
          Case{nullptr, d3d::D3DPOOL_MANAGED, 16, 16}}) {
        d3d::Texture* texture = nullptr;
        ASSERT_EQ(d3dx::createTextureFromFileInMemoryEx(c.device, bytesOf(file), d3dx::D3DX_DEFAULT,
                                                        d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT, 0,
                                                        d3d::D3DFMT_UNKNOWN, c.pool, d3dx::D3DX_DEFAULT,
                                                        d3dx::D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
                  d3d::S_OK);
        EXPECT_EQ(texture->levelWidth(0), c.width) << c.pool;
        EXPECT_EQ(texture->levelHeight(0), c.height) << c.pool;
        texture->release();
        // The same limits have to hold for an empty texture whose size is given outright.
        ASSERT_EQ(d3dx::createTexture(c.device, 16, 16, d3dx::D3DX_DEFAULT, 0, d3d::D3DFMT_UNKNOWN, c.pool,
                                      &texture),
                  d3d::S_OK);
        EXPECT_EQ(texture->levelWidth(0), c.width) << c.pool;
        EXPECT_EQ(texture->levelHeight(0), c.height) << c.pool;
        texture->release();
    }
    device->release();
}

TEST(TextureCreation, ColourKeyAndFailures) {
    d3dx::Image image = picture_files::solid(4, 4, 10, 20, 30);
    image.rgba[0] = 255, image.rgba[1] = 0, image.rgba[2] = 255;
    // The key is alpha, red, green, blue from the highest byte down, here opaque magenta.
    d3d::Texture* keyed =
        fromFile(picture_files::bmp24(image), d3d::D3DFMT_A8R8G8B8, d3dx::D3DX_DEFAULT, 0xFFFF00FF);
    const std::vector<std::uint8_t> top = level(*keyed, 0);
    // The keyed pixel becomes transparent black, red going from 255 to 0 along with alpha. top[7]
    // is the alpha of the second pixel, which does not match the key and stays opaque.
    EXPECT_EQ(top[3], 0);
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[7], 255);
    keyed->release();

    // A pointer that is not null and not a real texture, used only to see that a failed call sets
    // the result to null. It must not be dereferenced.
    d3d::Texture* texture = reinterpret_cast<d3d::Texture*>(8);
    EXPECT_EQ(d3dx::createTextureFromFileInMemoryEx(nullptr, bytesOf("not a picture"), 0, 0, 0, 0,
                                                    d3d::D3DFMT_UNKNOWN, d3d::D3DPOOL_SCRATCH, 0, 0, 0,
                                                    nullptr, nullptr, &texture),
              d3d::D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    EXPECT_NE(d3dx::createTextureFromFile(nullptr, "Z:\\nowhere\\none.png", &texture), d3d::S_OK);
    EXPECT_EQ(texture, nullptr);
}

// The bytes are copied out because the spans point into the texture, which is released before the
// function returns. A failed creation gives an empty list.
std::vector<std::vector<std::uint8_t>> allLevels(const std::string& file, d3d::Format format,
                                                 std::uint32_t mipFilter, std::uint32_t colourKey) {
    std::vector<std::vector<std::uint8_t>> levels;
    if (d3d::Texture* texture = fromFile(file, format, mipFilter, colourKey)) {
        for (std::uint32_t i = 0; i < texture->levelCount(); ++i) {
            const std::span<const std::uint8_t> bytes = texture->levelBytes(i);
            levels.emplace_back(bytes.begin(), bytes.end());
        }
        texture->release();
    }
    return levels;
}

// On more than one core a PNG's rows are encoded while the rest are decoded; on one they are decoded
// first. Both give the same bytes in every level.
TEST(TextureCreation, LevelsAreTheSameOnOneCoreAndOnAll) {
    const d3dx::Image alpha = picture_files::pattern(173, 61, true);
    const d3dx::Image opaque = picture_files::pattern(130, 67, false);
    // Without the noise the rows deflate well: RGBA read in one piece, a byte more per row than its
    // pixels while decoded, 61 rows of them.
    d3dx::Image smooth = alpha;
    // Index 2 is blue, so one constant replaces that channel and the rows compress far better.
    for (std::size_t i = 0; i < smooth.rgba.size(); i += 4)
        smooth.rgba[i + 2] = 128;
    // Built in the key's alpha, red, green, blue order from the first pixel, so at least that
    // pixel is keyed out. Its blue is the 128 set above.
    const std::uint32_t keyOfTheFirstPixel = 0xFFu << 24 | smooth.rgba[0] << 16 | smooth.rgba[1] << 8 | 128u;
    // The defaults leave the filter and the key out of the rows that do not need them.
    const struct {
        const char* what;
        std::string file;
        std::uint32_t mipFilter = d3dx::D3DX_DEFAULT, colourKey = 0;
    } cases[] = {
        {"png with alpha, odd sides", picture_files::pngRgba(alpha)},
        {"smooth png with alpha", picture_files::pngRgba(smooth)},
        {"smooth png with alpha, its coverage kept and a colour key", picture_files::pngRgba(smooth),
         d3dx::D3DX_FILTER_BOX | d3dx::D3DX_FILTER_KEEP_ALPHA_COVERAGE, keyOfTheFirstPixel},
        {"interlaced png", picture_files::png({173, 61, PNG_COLOR_TYPE_RGBA, 8, true, alpha.rgba, {}, {}})},
        {"opaque png of more than one band of rows",
         picture_files::pngRgba(picture_files::pattern(1024, 260, false))},
        {"png of one pixel", picture_files::pngRgba(picture_files::pattern(1, 1, true))},
        {"jpeg", picture_files::jpeg(opaque, false, 90)},
    };
    for (const auto& c : cases)
        for (const d3d::Format format : {d3d::D3DFMT_DXT1, d3d::D3DFMT_DXT5, d3d::D3DFMT_A8R8G8B8}) {
            const auto shared = allLevels(c.file, format, c.mipFilter, c.colourKey);
            const auto alone = onOneCore([&] { return allLevels(c.file, format, c.mipFilter, c.colourKey); });
            // Two failed creations would both give empty lists and compare as equal, so an empty
            // result has to fail first.
            ASSERT_FALSE(shared.empty()) << c.what;
            EXPECT_EQ(alone, shared) << c.what << ", format " << format;
        }
}

// A PNG that ends or breaks in the middle of its rows is refused on any number of cores, although
// the rows before the break were already being encoded.
TEST(TextureCreation, PngsBrokenInTheirRowsAreRefused) {
    const std::string whole = picture_files::pngRgba(picture_files::pattern(300, 300, true));
    std::string corrupted = whole;
    // XOR with a value other than zero changes each of the 64 bytes, while the file keeps its
    // length.
    for (std::size_t i = whole.size() / 2; i < whole.size() / 2 + 64; ++i)
        corrupted[i] = static_cast<char>(corrupted[i] ^ 0x5A);
    // The closing IEND chunk of a PNG takes 12 bytes, so cutting 20 also removes the last 8 bytes
    // of what stands before it: a break at the very end, when nearly everything has been decoded.
    const std::string files[] = {whole.substr(0, whole.size() / 2), whole.substr(0, whole.size() - 20),
                                 corrupted};
    for (const std::string& file : files) {
        // Starts from a pointer that is not null, so the check below shows that a refused file
        // also resets the result. The lambda runs once as it is and once on one core.
        auto create = [&] {
            d3d::Texture* texture = reinterpret_cast<d3d::Texture*>(8);
            const d3d::HRESULT result = d3dx::createTextureFromFileInMemoryEx(
                nullptr, bytesOf(file), 0, 0, 0, 0, d3d::D3DFMT_DXT5, d3d::D3DPOOL_SCRATCH, 0, 0, 0, nullptr,
                nullptr, &texture);
            return std::pair(result, texture);
        };
        for (const auto& [result, texture] : {create(), onOneCore(create)}) {
            EXPECT_EQ(result, d3d::D3DXERR_INVALIDDATA) << file.size() << " bytes";
            EXPECT_EQ(texture, nullptr);
        }
    }
}

TEST(FillTexture, PictureGoesIntoTheTopLevelByteForByte) {
    // readBmp gives row 0 at the bottom; the texture's row 0 is the picture's top row.
    const d3dx::Image source = picture_files::pattern(8, 4, false);
    const std::string file = picture_files::bmp24(source);
    Picture picture;
    ASSERT_TRUE(readBmpFromMemory(bytesOf(file), kBmp32Bit | kBmpAnySize, &picture));
    // Writes a different value into each alpha byte, 21 for the first pixel and 49 for the second,
    // as a 24-bit file brings no alpha of its own to tell pixels apart.
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4)
        picture.pixels[i] = static_cast<std::uint8_t>(i * 7); // every alpha value survives too
    d3d::Texture* texture = nullptr;
    ASSERT_EQ(d3dx::createTexture(nullptr, 8, 4, d3dx::D3DX_DEFAULT, 0, d3d::D3DFMT_A8R8G8B8,
                                  d3d::D3DPOOL_SCRATCH, &texture),
              d3d::S_OK);
    ASSERT_EQ(d3dx::fillTexture(texture, fillFromPicture, &picture), d3d::S_OK);
    // Filling counts as one change for each level, not one for each texel or band of rows.
    EXPECT_EQ(texture->changeCount(), texture->levelCount());
    const std::vector<std::uint8_t> top = level(*texture, 0);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 8; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(top[(y * 8 + x) * 4 + c], picture.pixels[((3 - y) * 8 + x) * 4 + c])
                    << x << "," << y;
    // Level 1 (4x2) samples the picture's nearest pixel under each texel centre: columns 1,3,5,7.
    const std::vector<std::uint8_t> half = level(*texture, 1);
    // Texel (0, 0) of the 4x2 level has its centre at (0.125, 0.25): column 0.125 * 8 = 1, and row
    // (1 - 0.25) * 4 = 3 counted from the bottom. Texel (3, 1) at (0.875, 0.75) gives column 7 and
    // row 1.
    EXPECT_EQ(half[0], picture.pixels[(3 * 8 + 1) * 4]);
    EXPECT_EQ(half[(1 * 4 + 3) * 4], picture.pixels[(1 * 8 + 7) * 4]);
    texture->release();
}

TEST(FillTexture, EverySizeKeepsEveryPixelInItsPlace) {
    // Texel centres are floats: at odd and large sizes a rounding slip would shift a row or column.
    struct Size {
        std::int32_t width, height;
    };
    // The long sides run up to 16383 texels, where neighbouring centres lie closest together and
    // rounding would show first.
    for (const Size size : {Size{3, 5}, Size{7, 1}, Size{1, 9}, Size{255, 3}, Size{1021, 2}, Size{2, 4093},
                            Size{16383, 1}, Size{1, 16383}}) {
        Picture picture;
        picture.width = size.width;
        picture.height = size.height;
        picture.pixels.resize(std::size_t(size.width) * size.height * 4);
        for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
            // The largest picture has 16383 pixels, so the low and the high byte of the index
            // already make each pixel unique. A shift by a single row or column therefore cannot
            // go unnoticed.
            const std::size_t index = i / 4;
            picture.pixels[i] = static_cast<std::uint8_t>(index);
            picture.pixels[i + 1] = static_cast<std::uint8_t>(index >> 8);
            picture.pixels[i + 2] = static_cast<std::uint8_t>(index * 7);
            picture.pixels[i + 3] = static_cast<std::uint8_t>(index >> 3);
        }
        d3d::Texture* texture = nullptr;
        ASSERT_EQ(d3dx::createTexture(nullptr, size.width, size.height, 1, 0, d3d::D3DFMT_A8R8G8B8,
                                      d3d::D3DPOOL_SCRATCH, &texture),
                  d3d::S_OK);
        ASSERT_EQ(d3dx::fillTexture(texture, fillFromPicture, &picture), d3d::S_OK);
        const std::vector<std::uint8_t> top = level(*texture, 0);
        // level() returned its own copy of the pixels, so the texture can go before they are
        // compared.
        texture->release();
        // The texture's row y is the picture's row height - 1 - y (the picture's row 0 is its bottom).
        std::vector<std::uint8_t> expected(picture.pixels.size());
        const std::size_t rowBytes = std::size_t(size.width) * 4;
        for (std::int32_t y = 0; y < size.height; ++y)
            std::copy_n(&picture.pixels[(size.height - 1 - y) * rowBytes], rowBytes, &expected[y * rowBytes]);
        EXPECT_EQ(top, expected) << size.width << "x" << size.height;
    }
}

TEST(FillTexture, LevelsFilledInBandsOfRowsEncodeAsWholeLevels) {
    // Tall levels are filled and encoded a band of rows at a time; block formats too, with the
    // last block row of a level cut short.
    struct Case {
        d3d::Format format;
        std::int32_t width, height;
    };
    // 601 is 150 * 4 + 1 and 1030 is 257 * 4 + 2, so the last block row holds one and two real
    // rows of texels. The width 13 cuts the last block of a row short too. 513 and 257 leave a
    // single row over after 512 and 256.
    for (const Case c : {Case{d3d::D3DFMT_DXT1, 13, 601}, Case{d3d::D3DFMT_DXT5, 8, 1030},
                         Case{d3d::D3DFMT_R5G6B5, 5, 513}, Case{d3d::D3DFMT_A8R8G8B8, 3, 257}}) {
        Picture picture;
        picture.width = c.width;
        picture.height = c.height;
        picture.pixels.resize(std::size_t(c.width) * c.height * 4);
        // The added i / 97 shifts the byte pattern as it goes on, so that a band filled from the
        // wrong rows gives other bytes.
        for (std::size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i] = static_cast<std::uint8_t>(i * 37 + i / 97);
        d3d::Texture* texture = nullptr;
        ASSERT_EQ(
            d3dx::createTexture(nullptr, c.width, c.height, 1, 0, c.format, d3d::D3DPOOL_SCRATCH, &texture),
            d3d::S_OK);
        ASSERT_EQ(d3dx::fillTexture(texture, fillFromPicture, &picture), d3d::S_OK);
        const std::size_t rowBytes = std::size_t(c.width) * 4;
        // The picture turned top row first, as the texture stores it, to be encoded in one piece
        // for comparison.
        std::vector<std::uint8_t> rgba(picture.pixels.size());
        for (std::int32_t y = 0; y < c.height; ++y)
            std::copy_n(&picture.pixels[(c.height - 1 - y) * rowBytes], rowBytes, &rgba[y * rowBytes]);
        std::vector<std::uint8_t> expected(texture->levelBytes(0).size());
        d3dx::encodeLevel(c.format, rgba, c.width, c.height, expected);
        const std::span<const std::uint8_t> filled = texture->levelBytes(0);
        EXPECT_TRUE(std::equal(filled.begin(), filled.end(), expected.begin(), expected.end()))
            << c.width << "x" << c.height;
        texture->release();
    }
}

TEST(FillTexture, CallsBackWithTexelCentresOfEveryLevel) {
    struct Seen {
        std::vector<std::pair<float, float>> centres;
        std::vector<std::pair<float, float>> sizes;
    } seen;
    // The lambda captures nothing, so it can be passed as a plain function pointer; its state
    // comes in through data. It appends without a lock and relies on the calls coming one after
    // another.
    auto record = [](d3dx::Vector4* out, const d3dx::Vector2* at, const d3dx::Vector2* size, void* data) {
        auto* s = static_cast<Seen*>(data);
        s->centres.emplace_back(at->x, at->y);
        s->sizes.emplace_back(size->x, size->y);
        *out = {2.0f, -1.0f, 0.5f, 1.0f}; // out-of-range values are clamped
    };
    d3d::Texture* texture = nullptr;
    ASSERT_EQ(d3dx::createTexture(nullptr, 4, 2, 0, 0, d3d::D3DFMT_A8R8G8B8, d3d::D3DPOOL_SCRATCH, &texture),
              d3d::S_OK);
    ASSERT_EQ(d3dx::fillTexture(texture, record, &seen), d3d::S_OK);
    // A level count of 0 asks for the whole chain: 4x2, 2x1 and 1x1 texels, with one call for
    // each.
    ASSERT_EQ(seen.centres.size(), 8u + 2u + 1u);
    // Centres are (x + 0.5) / width and (y + 0.5) / height: 0.5 / 4 and 0.5 / 2 for the first
    // texel. Index 8 is the first texel of the 2x1 level, 0.5 / 2 and 0.5 / 1, so the levels have
    // to come in order, largest first. Index 10 is the 1x1 level, where one texel spans the whole
    // texture.
    EXPECT_EQ(seen.centres[0], std::make_pair(0.125f, 0.25f));
    EXPECT_EQ(seen.centres[8], std::make_pair(0.25f, 0.5f));
    EXPECT_EQ(seen.sizes[10], std::make_pair(1.0f, 1.0f));
    const std::vector<std::uint8_t> top = level(*texture, 0);
    // 2.0 is clamped to 1 and stored as 255, -1.0 to 0, and 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[1], 0);
    EXPECT_EQ(top[2], 128);
    texture->release();
}

} // namespace

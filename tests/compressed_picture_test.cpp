/*
 * Checks compressPicture, which turns a texture's picture into a DDS file in memory and measures
 * how far the result is from the original. The bytes are compared with the file convertTexture
 * writes to disk, and the distance must be the same whether the picture is decoded again or taken
 * from a texture that TextureCache already holds. peakSignalToNoise, the measure itself, is tested
 * first on values worked out by hand.
 */
#include "editor/compressed_picture.h"
#include "editor/render/preview_mesh.h"
#include "editor/render/texture_cache.h"
#include "editor/texture_conversion.h"
#include "platform/d3dx/dds_file.h"
#include "platform/win/native_path.h"
#include "tests/support/picture_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

TEST(PeakSignalToNoise, OfKnownDifferences) {
    struct Case {
        std::vector<std::uint8_t> a, b;
        double psnr;
    };
    const double infinite = std::numeric_limits<double>::infinity();
    // The expected value is 10 * log10(255^2 / mean square difference), with the mean taken over
    // all bytes, alpha included. Equal data has a mean of 0 and gives infinity; the largest
    // possible difference gives log10(1) = 0. In the fourth row one byte differs by 2, so the mean
    // is 4 / 8 and the quotient doubles.
    const Case cases[] = {
        {{10, 20, 30, 255}, {10, 20, 30, 255}, infinite},
        {{10, 20, 30, 255}, {11, 21, 31, 254}, 10 * std::log10(255.0 * 255.0)}, // mean square 1
        {{0, 0, 0, 0}, {255, 255, 255, 255}, 0},
        {{0, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0}, 10 * std::log10(255.0 * 255.0 * 2)}, // 4 / 8
        {{0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 0}, // sizes differ
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(peakSignalToNoise(c.a, c.b), c.psnr);
}

// The bytes are the DDS file the install writes for the same picture and format.
TEST(CompressPicture, GivesTheInstallsFileAndItsDistanceFromThePicture) {
    const TempDir dir;
    TextureEntry entry;
    entry.id = 7;
    entry.file = win::fromNative(dir.write("bild.png", picture_files::pngRgba(picture_files::pattern(64, 32, false))).string());
    struct Case {
        d3d::Format format;
        const char* text;
        double lowest, highest;
    };
    // A8R8G8B8 keeps all 8 bits of each channel, so nothing is lost and the distance is infinite.
    // The finite upper bounds of the other formats would catch a picture compared with itself.
    const Case cases[] = {
        {d3d::D3DFMT_A8R8G8B8, "A8R8G8B8", std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
        {d3d::D3DFMT_DXT1, "DXT1", 25, 60},
        {d3d::D3DFMT_DXT5, "DXT5", 25, 60},
        {d3d::D3DFMT_A1R5G5B5, "A1R5G5B5", 35, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CompressedPicture picture = compressPicture(entry, c.format);
        EXPECT_EQ(picture.format, c.format);
        EXPECT_GE(picture.psnr, c.lowest);
        EXPECT_LE(picture.psnr, c.highest);
        ASSERT_TRUE(convertTexture(entry, nullptr, win::fromNative(dir.path().string()), c.text));
        // The name comes from the entry's id, 7. Each round writes the same file again, so it has
        // to be read before the next conversion.
        std::ifstream in(dir.path() / "0007.dds", std::ios::binary);
        const std::vector<std::uint8_t> installed{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(picture.dds, installed);
        const std::optional<d3dx::DdsFile> dds = d3dx::readDds(picture.dds);
        ASSERT_TRUE(dds);
        EXPECT_EQ(dds->levels.size(), 7u); // 64x32 down to 1x1
    }
}

// The preview's texture of the picture as it is stands in for decoding the picture once more: the
// distance comes out the same for each kind of picture and texture format, and a texture of another
// size is not compared with.
TEST(CompressPicture, ThePreviewsTextureOfThePictureGivesTheDistanceOfTheDecodedPicture) {
    const TempDir dir;
    const d3dx::Image picture = picture_files::pattern(64, 32, true);
    const d3dx::Image opaque = picture_files::pattern(64, 32, false);
    TextureEntry source;
    source.id = 7;
    source.file = win::fromNative(dir.write("quelle.png", picture_files::pngRgba(opaque)).string());
    // Writes 0007.dds, which the "DDS file" case below uses as its source picture; it must exist
    // before the loop runs.
    ASSERT_TRUE(convertTexture(source, nullptr, win::fromNative(dir.path().string()), "DXT1"));
    struct Case {
        const char* what;
        std::string file;
        std::int32_t transparency;
        const char* shownFile; // the texture given, when it is another picture's
    };
    const Case cases[] = {
        {"PNG with alpha", dir.write("alpha.png", picture_files::pngRgba(picture)).string(), 0, nullptr},
        {"JPEG", dir.write("foto.jpg", picture_files::jpeg(opaque, false, 90)).string(), 0, nullptr},
        {"colour-keyed BMP", dir.write("schluessel.bmp", picture_files::bmp24(opaque)).string(), 1, nullptr},
        {"DDS file", (dir.path() / "0007.dds").string(), 0, nullptr},
        {"another size", dir.write("klein.png", picture_files::pngRgba(opaque)).string(), 0,
         "gross.png"},
    };
    dir.write("gross.png", picture_files::pngRgba(picture_files::pattern(32, 32, false)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextureEntry entry;
        entry.id = 7;
        entry.transparency = c.transparency;
        entry.transColour = 0x000000;
        entry.file = win::fromNative(c.file);
        // Normally the texture shows the entry's own file. In the last case it is loaded from a
        // 32x32 picture instead of the 64x32 one, and the result must still equal that of
        // decoding.
        TextureEntry shown = entry;
        if (c.shownFile)
            shown.file = win::fromNative((dir.path() / c.shownFile).string());
        TextureCache cache;
        PreviewBatch batch;
        ASSERT_TRUE(cache.acquire(shown, nullptr, &batch));
        for (const d3d::Format format : {d3d::D3DFMT_DXT1, d3d::D3DFMT_DXT5, d3d::D3DFMT_R5G6B5}) {
            const CompressedPicture decoded = compressPicture(entry, format);
            const CompressedPicture given = compressPicture(entry, format, [&] { return batch.texture; });
            // Exact equality is intended: both ways must measure against identical pixels, not
            // merely similar ones.
            EXPECT_EQ(given.psnr, decoded.psnr) << static_cast<int>(format);
            EXPECT_EQ(given.dds, decoded.dds);
        }
        // Released after the last compressPicture call whose callback returns this texture, and
        // before the cache goes out of scope.
        batch.texture->release();
    }
}

// Failure shows as an empty dds, both for a file whose content is no picture despite its name and
// for one that does not exist.
TEST(CompressPicture, AnUnreadablePictureGivesNoFile) {
    const TempDir dir;
    TextureEntry entry;
    entry.id = 7;
    entry.file = win::fromNative(dir.write("bild.png", "kein Bild").string());
    EXPECT_TRUE(compressPicture(entry, d3d::D3DFMT_DXT1).dds.empty());
    entry.file = win::fromNative((dir.path() / "fehlt.png").string());
    EXPECT_TRUE(compressPicture(entry, d3d::D3DFMT_DXT1).dds.empty());
}

} // namespace

/*
 * Runs generated pictures through the conversion to DDS files and checks the results, from the
 * parsing of a format name up to the exit statuses of the command-line entry points. A test writes
 * its picture into a temporary directory, converts it and, where the pixels matter, decodes the
 * written file again with readBack. Checks of failures first put known content into the target, so
 * that a conversion which touched it would show. One test compares two routes to the same texture:
 * from the one the preview has loaded and from the file.
 */
#include "editor/convert_command.h"
#include "editor/texture_conversion.h"
#include "editor/compressed_picture.h"
#include "editor/render/preview_mesh.h"
#include "editor/render/texture_cache.h"
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/pixel_codec.h"
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"
#include "tests/support/picture_files.h"
#include "tests/support/temp_dir.h"
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The conversion takes paths in Windows form, while TempDir and std::filesystem work with native
// ones.
std::string windowsPath(const std::filesystem::path& native) {
    return win::fromNative(native.string());
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a comparison with known content fails instead of throwing.
std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The top level of a written DDS file as RGBA, with its format and level count.
struct Written {
    // readBack returns these defaults for a file that cannot be read as DDS, so the checks on
    // format, levels or size fail there.
    d3d::Format format = d3d::D3DFMT_UNKNOWN;
    std::size_t levels = 0;
    // Four bytes a pixel, row after row: the first pixel's alpha is top[3], and a 4x4 picture
    // takes 64 bytes.
    std::vector<std::uint8_t> top;
};

Written readBack(const std::filesystem::path& path) {
    const std::string file = readWhole(path);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()),
                                              file.size());
    const std::optional<d3dx::DdsFile> dds = d3dx::readDds(bytes);
    if (!dds)
        return {};
    return {dds->format, dds->levels.size(),
            d3dx::decodeLevel(dds->format, dds->levels[0], dds->width, dds->height)};
}

TEST(TextureConversion, FormatTable) {
    // Names match in upper, lower or mixed case. The last four rows fall back to A8R8G8B8: an
    // unknown name, R5G6B5, which exists as a format but cannot be asked for by name, an empty
    // text and no text at all.
    const std::pair<std::optional<std::string_view>, d3d::Format> cases[] = {
        {"DXT1", d3d::D3DFMT_DXT1},           {"DXT2", d3d::D3DFMT_DXT2},
        {"dxt3", d3d::D3DFMT_DXT3},           {"Dxt4", d3d::D3DFMT_DXT4},
        {"DXT5", d3d::D3DFMT_DXT5},           {"a8r8g8b8", d3d::D3DFMT_A8R8G8B8},
        {"A1R5G5B5", d3d::D3DFMT_A1R5G5B5},   {"DXT6", d3d::D3DFMT_A8R8G8B8},
        {"R5G6B5", d3d::D3DFMT_A8R8G8B8},     {"", d3d::D3DFMT_A8R8G8B8},
        {std::nullopt, d3d::D3DFMT_A8R8G8B8},
    };
    for (const auto& [text, format] : cases)
        EXPECT_EQ(textureFormatFromText(text), format) << text.value_or("(none)");
}

TEST(TextureConversion, WritesTheTexturesDdsFileInEachFormat) {
    TempDir dir;
    TextureEntry entry;
    entry.id = 7;
    entry.file =
        windowsPath(dir.write("Bild.png", picture_files::pngRgba(picture_files::pattern(16, 8, true))));
    // The file name is the id padded to four digits, so the seven rounds write to the same
    // 0007.dds. The format check therefore also shows that the file of the round before was
    // replaced.
    for (const char* format : {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "A8R8G8B8", "A1R5G5B5"}) {
        ASSERT_TRUE(convertTexture(entry, nullptr, windowsPath(dir.path()), format)) << format;
        const Written written = readBack(dir.path() / "0007.dds");
        EXPECT_EQ(written.format, textureFormatFromText(format)) << format;
        // 16x8, 8x4, 4x2, 2x1 and 1x1.
        EXPECT_EQ(written.levels, 5u) << format;
    }
}

// A 4x4 picture, magenta in the top-left pixel, the rest dark blue except a grey pixel next to it.
d3dx::Image keyedPicture() {
    // Bytes 0 to 2 are the colour of the first pixel and 4 to 6 that of the second; alpha stays as
    // solid() set it. In the corner, the magenta pixel has just a right and a lower neighbour to
    // take its colour from.
    d3dx::Image image = picture_files::solid(4, 4, 0, 0, 80);
    image.rgba[0] = 255, image.rgba[1] = 0, image.rgba[2] = 255;
    image.rgba[4] = 100, image.rgba[5] = 100, image.rgba[6] = 100;
    return image;
}

TEST(TextureConversion, TransparentBmpGoesThroughTheColourKey) {
    TempDir dir;
    const d3dx::Image image = keyedPicture();
    TextureEntry entry;
    entry.id = 12;
    entry.transColour = 0xFF00FF;
    struct Case {
        const char* file;
        std::string content;
        std::int32_t transparency;
        bool keyed;
    };
    // The key applies to a BMP, with its extension in either case, when the transparency is 1 or
    // 2. With transparency 0, or in a PNG of the same pixels, the magenta stays.
    const Case cases[] = {
        {"Dach.BMP", picture_files::bmp24(image), 1, true},
        {"Dach2.bmp", picture_files::bmp24(image), 2, true},
        {"Dach3.bmp", picture_files::bmp24(image), 0, false},
        {"Dach.png", picture_files::pngRgba(image), 1, false},
    };
    for (const Case& c : cases) {
        entry.file = windowsPath(dir.write(c.file, c.content));
        entry.transparency = c.transparency;
        ASSERT_TRUE(convertTexture(entry, nullptr, windowsPath(dir.path()), "A8R8G8B8")) << c.file;
        const Written written = readBack(dir.path() / "0012.dds");
        ASSERT_EQ(written.top.size(), 64u);
        std::vector<std::uint8_t> expected = image.rgba;
        // The right neighbour is (100, 100, 100) and the lower one (0, 0, 80), which gives (50,
        // 50, 90) with alpha 0. Without the new colour, filtering would blend magenta into the
        // edge of the cut-out.
        if (c.keyed) {
            // The key pixel turns transparent and takes the average of its right and lower neighbours.
            expected[0] = (100 + 0) / 2, expected[1] = (100 + 0) / 2, expected[2] = (100 + 80) / 2,
            expected[3] = 0;
        }
        EXPECT_EQ(written.top, expected) << c.file; // byte for byte at its own size
    }
}

TEST(TextureConversion, FailureLeavesTheOldFileUntouched) {
    TempDir dir;
    // With id 3 this is the file convertTexture would write in the directory, so the old text is
    // at stake in the failing calls below.
    const std::filesystem::path target = dir.write("0003.dds", "old texture");
    TextureEntry entry;
    entry.id = 3;
    const std::string directory = windowsPath(dir.path());
    EXPECT_FALSE(convertTexture(entry, nullptr, directory, "DXT1")); // no picture at all
    entry.file = windowsPath(dir.path() / "missing.png");
    EXPECT_FALSE(convertTexture(entry, nullptr, directory, "DXT1"));
    // Signature and header chunk take the first 33 bytes of a PNG, so 60 bytes leave the size
    // readable and the rest incomplete.
    entry.file = windowsPath(
        dir.write("broken.png", picture_files::pngRgba(picture_files::pattern(8, 8, false)).substr(0, 60)));
    EXPECT_FALSE(convertTexture(entry, nullptr, directory, "DXT1"));
    // Cut in the middle of its rows: the rows before the cut are encoded while it is decoded.
    const std::string whole = picture_files::pngRgba(picture_files::pattern(300, 300, true));
    entry.file = windowsPath(dir.write("cut.png", whole.substr(0, whole.size() / 2)));
    EXPECT_EQ(convertPicture(entry, nullptr, windowsPath(target), "DXT5"),
              ConversionResult::unreadablePicture);
    entry.file = windowsPath(dir.write("broken.bmp", "BM not really"));
    entry.transparency = 1;
    EXPECT_FALSE(convertTexture(entry, nullptr, directory, std::nullopt));
    EXPECT_EQ(readWhole(target), "old texture");
    // A target that cannot be written.
    entry.file = windowsPath(dir.write("good.bmp", picture_files::bmp24(keyedPicture())));
    // The picture is readable but the folder does not exist, so the result has to name the writing
    // as the failure.
    EXPECT_EQ(convertPicture(entry, nullptr, windowsPath(dir.path() / "no folder" / "x.dds"), std::nullopt),
              ConversionResult::writeFailed);
    EXPECT_TRUE(convertTexture(entry, nullptr, directory, std::nullopt));
    EXPECT_NE(readWhole(target), "old texture");
}

TEST(TextureConversion, SidesAboveTheConversionLimitAreRefusedFromTheHeader) {
    TempDir dir;
    const std::filesystem::path target = dir.write("out.dds", "old texture");
    struct Case {
        const char* what;
        std::string file;
        std::int32_t transparency;
        ConversionResult result;
    };
    // The accepted case has to stay last. It overwrites the target, which is filled just once
    // before the loop, and the refused cases expect the old text there.
    const Case cases[] = {
        {"png 8193 wide", picture_files::pngRgba(picture_files::pattern(8193, 1, false)), 0,
         ConversionResult::pictureTooLarge},
        {"keyed bmp 8193 high", picture_files::bmp24(picture_files::pattern(1, 8193, false)), 1,
         ConversionResult::pictureTooLarge},
        {"tga 16384 wide", picture_files::tga({3, 16384, 1, 8, 0, 0, {}, 0, std::string(16384, '\0')}), 0,
         ConversionResult::pictureTooLarge},
        {"png 8192 wide", picture_files::pngRgba(picture_files::pattern(8192, 1, false)), 0,
         ConversionResult::converted},
    };
    for (const Case& c : cases) {
        TextureEntry entry;
        entry.file = windowsPath(dir.write("picture", c.file));
        entry.transparency = c.transparency;
        EXPECT_EQ(convertPicture(entry, nullptr, windowsPath(target), "DXT1"), c.result) << c.what;
        if (c.result != ConversionResult::converted) {
            EXPECT_EQ(readWhole(target), "old texture") << c.what;
        }
    }
}

// The preview's texture of a picture (loaded as the preview loads it) stands in for decoding the
// picture and building its chain again only where its levels are that chain: then every format
// gets the bytes the conversion of the file writes; otherwise there is none and the file is converted.
TEST(TextureConversion, FromThePreviewsTextureOnlyWhereItHoldsTheSameChain) {
    TempDir dir;
    const d3dx::Image opaque = picture_files::pattern(37, 19, false);
    struct Case {
        const char* what;
        // A native path, not the picture's bytes: dir.write has put the file on disk by the time
        // the array is built.
        std::string file;
        std::int32_t transparency;
        bool taken;
        const char* shownFile;         // the texture loaded, when it is another picture's
        std::string savedAfterLoading; // the picture as saved again after the preview loaded it
    };
    const std::string cutOut = picture_files::pngRgba(picture_files::pattern(37, 19, true));
    // The same cut-out is taken with transparency 0 and refused with 1, where keeping the alpha
    // coverage makes smaller levels that differ from plainly averaged ones. The opaque PNG is
    // taken even with transparency 2, so the setting alone does not decide.
    const Case cases[] = {
        {"PNG with alpha, odd sides", dir.write("alpha.png", cutOut).string(), 0, true, nullptr, {}},
        {"opaque PNG", dir.write("deckend.png", picture_files::pngRgba(opaque)).string(), 2, true, nullptr, {}},
        {"JPEG", dir.write("foto.jpg", picture_files::jpeg(picture_files::pattern(64, 32, false), false, 90)).string(),
         0, true, nullptr, {}},
        {"BMP without colour key", dir.write("ohne.bmp", picture_files::bmp24(opaque)).string(), 0, true, nullptr, {}},
        {"cut-out keeps its coverage", dir.write("ausschnitt.png", cutOut).string(), 1, false, nullptr, {}},
        {"colour-keyed BMP", dir.write("schluessel.bmp", picture_files::bmp24(opaque)).string(), 2, false, nullptr, {}},
        {"another picture's texture", dir.write("klein.png", picture_files::pngRgba(opaque)).string(), 0, false,
         "gross.png", {}},
        {"saved at another size since", dir.write("neu.png", picture_files::pngRgba(opaque)).string(), 0, false,
         nullptr, picture_files::pngRgba(picture_files::pattern(38, 19, false))},
    };
    dir.write("gross.png", picture_files::pngRgba(picture_files::pattern(32, 32, false)));
    TextureEntry source;
    source.id = 7;
    // Converted here so that 0007.dds exists for the DDS check at the end.
    source.file = windowsPath(dir.write("quelle.png", picture_files::pngRgba(opaque)));
    ASSERT_TRUE(convertTexture(source, nullptr, windowsPath(dir.path()), "A8R8G8B8"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextureEntry entry;
        entry.transparency = c.transparency;
        entry.transColour = 0x000000;
        entry.file = win::fromNative(c.file);
        // entry is what gets converted, shown is what the preview loads. They differ for another
        // picture's texture: gross.png is 32x32, the entry's file 37x19.
        TextureEntry shown = entry;
        if (c.shownFile)
            shown.file = windowsPath(dir.path() / c.shownFile);
        TextureCache cache;
        PreviewBatch batch;
        ASSERT_TRUE(cache.acquire(shown, nullptr, &batch));
        const HeldTexture painted(batch.texture);
        // Saved after acquire, so the texture holds 37x19 pixels while the file now has 38x19.
        // Saving before it would load the new picture, and the two would agree again.
        if (!c.savedAfterLoading.empty())
            dir.write(std::filesystem::path(c.file).filename().string(), c.savedAfterLoading);
        for (const d3d::Format format : {d3d::D3DFMT_DXT1, d3d::D3DFMT_DXT3, d3d::D3DFMT_DXT5, d3d::D3DFMT_A8R8G8B8,
                                         d3d::D3DFMT_X8R8G8B8, d3d::D3DFMT_R5G6B5, d3d::D3DFMT_A1R5G5B5}) {
            SCOPED_TRACE(static_cast<int>(format));
            const HeldTexture fromPainted(convertedFromPainted(entry, *painted, format));
            ASSERT_EQ(fromPainted != nullptr, c.taken);
            if (fromPainted) {
                const HeldTexture fromFile(convertedTexture(entry, nullptr, format));
                ASSERT_TRUE(fromFile);
                // Comparing whole DDS files covers the smaller levels too, not just the top one.
                EXPECT_EQ(d3dx::writeDds(*fromPainted), d3dx::writeDds(*fromFile));
            }
        }
    }
    // A DDS file keeps the levels it holds, which its texture shows as they are.
    TextureEntry dds;
    dds.file = windowsPath(dir.path() / "0007.dds");
    TextureCache cache;
    PreviewBatch batch;
    ASSERT_TRUE(cache.acquire(dds, nullptr, &batch));
    const HeldTexture painted(batch.texture);
    EXPECT_EQ(convertedFromPainted(dds, *painted, d3d::D3DFMT_DXT1), nullptr);
}

// The arguments are taken by value, so the command gets writable characters that stay valid until
// it returns. No program name goes in front: the first pointer is the first real argument, and an
// empty list gives an empty span.
int run(int (*command)(std::span<char* const>), std::vector<std::string> arguments) {
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    return command(pointers);
}

TEST(ConvertCommand, ExitStatusAndTarget) {
    TempDir dir;
    const std::string picture = dir.write("Fenster.bmp", picture_files::bmp24(keyedPicture())).string();
    const std::string out = (dir.path() / "out.dds").string();
    // The status is 0 for a written texture, 1 for a failed conversion and 2 for arguments that
    // cannot be used. Format name and key digits may be in lower case.
    EXPECT_EQ(run(runConvertCommand,
                  {picture, "--to", out, "--format", "dxt5", "--transparency", "1", "--key", "ff00ff"}),
              0);
    const Written written = readBack(out);
    EXPECT_EQ(written.format, d3d::D3DFMT_DXT5);
    EXPECT_EQ(written.top[3], 0); // keyed

    // The good conversion's bytes are the reference for the rest of the test: neither a failed
    // conversion nor bad arguments may change them.
    const std::string before = readWhole(out);
    EXPECT_EQ(run(runConvertCommand, {(dir.path() / "none.png").string(), "--to", out}), 1);
    EXPECT_EQ(readWhole(out), before);
    const std::string wide =
        dir.write("breit.png", picture_files::pngRgba(picture_files::pattern(8193, 1, false))).string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(runConvertCommand, {wide, "--to", out}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "lackora: the picture " + wide +
                  " is larger than 8192 pixels on a side, which is the most a conversion takes\n");
    EXPECT_EQ(readWhole(out), before);

    // In order: no arguments, no target, no picture, an option without its value, a key with
    // digits that are not hexadecimal, a key that is too short, a transparency that is not a
    // number, and an unknown option.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {picture},
        {"--to", out},
        {picture, "--to"},
        {picture, "--to", out, "--key", "GG0000"},
        {picture, "--to", out, "--key", "FFF"},
        {picture, "--to", out, "--transparency", "eins"},
        {picture, "--to", out, "--colour", "1"},
    };
    for (const auto& arguments : bad)
        EXPECT_EQ(run(runConvertCommand, arguments), 2) << arguments.size();
    EXPECT_EQ(readWhole(out), before);
}

// The command takes exactly one argument: none and two both give 2, while a single file that is no
// picture gives 1.
TEST(ImageInfoCommand, PrintsJsonOrFails) {
    TempDir dir;
    const std::string picture =
        dir.write("a.png", picture_files::pngRgba(picture_files::pattern(32, 16, false))).string();
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(runImageInfoCommand, {picture}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "{\"width\":32,\"height\":16,\"format\":\"A8R8G8B8\"}\n");
    EXPECT_EQ(run(runImageInfoCommand, {dir.write("b.png", "nothing").string()}), 1);
    EXPECT_EQ(run(runImageInfoCommand, {}), 2);
    EXPECT_EQ(run(runImageInfoCommand, {picture, picture}), 2);
}

} // namespace

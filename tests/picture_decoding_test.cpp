#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/image.h"
#include "platform/d3dx/image_info.h"
#include "platform/d3dx/texture_creation.h"
#include "tests/support/picture_files.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>

namespace {

using picture_files::BmpLayout;
using picture_files::PngLayout;
using picture_files::TgaLayout;

std::span<const std::uint8_t> bytesOf(const std::string& file) {
    return {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
}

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

struct DecodeCase {
    const char* what;
    std::string file;
    std::uint32_t width, height;
    std::vector<std::uint8_t> rgba; // top row first
};

void expectDecodes(const DecodeCase& c, std::optional<d3dx::Image> (*decode)(std::span<const std::uint8_t>)) {
    const std::optional<d3dx::Image> image = decode(bytesOf(c.file));
    ASSERT_TRUE(image) << c.what;
    EXPECT_EQ(image->width, c.width) << c.what;
    EXPECT_EQ(image->height, c.height) << c.what;
    EXPECT_EQ(image->rgba, c.rgba) << c.what;
}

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
        BmpLayout l = bmpLayout(2, 1, 4, raw({0x13, 0, 0, 0}));
        l.palette.assign(palette.begin(), palette.end());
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
    cases.push_back({"16 bit 555", picture_files::bmp(bmpLayout(2, 1, 16, raw({0x00, 0x7C, 0x1F, 0x00}))), 2,
                     1, pixels({255, 0, 0, 255, 0, 0, 255, 255})});
    {
        BmpLayout l = bmpLayout(2, 1, 16, raw({0xE0, 0x07, 0x00, 0xF8}));
        l.compression = 3;
        l.masks = {0xF800, 0x07E0, 0x001F};
        cases.push_back(
            {"16 bit 565", picture_files::bmp(l), 2, 1, pixels({0, 255, 0, 255, 255, 0, 0, 255})});
    }
    cases.push_back({"24 bit", picture_files::bmp(bmpLayout(1, 2, 24, raw({1, 2, 3, 0, 4, 5, 6, 0}))), 1, 2,
                     pixels({6, 5, 4, 255, 3, 2, 1, 255})});
    cases.push_back({"24 bit top down",
                     picture_files::bmp(bmpLayout(1, -2, 24, raw({1, 2, 3, 0, 4, 5, 6, 0}))), 1, 2,
                     pixels({3, 2, 1, 255, 6, 5, 4, 255})});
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
        l.compression = 2;
        l.palette.assign(palette.begin(), palette.end());
        l.coloursUsed = 4;
        cases.push_back({"RLE4", picture_files::bmp(l), 4, 1,
                         pixels({0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255})});
    }
    {
        picture_files::Bytes core;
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
    std::vector<DecodeCase> cases;
    cases.push_back({"true colour bottom up",
                     picture_files::tga({2, 1, 2, 24, 0, 0, {}, 0, raw({1, 2, 3, 4, 5, 6})}), 1, 2,
                     pixels({6, 5, 4, 255, 3, 2, 1, 255})});
    cases.push_back({"true colour top down with alpha",
                     picture_files::tga({2, 1, 2, 32, 0x28, 0, {}, 0, raw({1, 2, 3, 4, 5, 6, 7, 8})}), 1, 2,
                     pixels({3, 2, 1, 4, 7, 6, 5, 8})});
    cases.push_back({"grey", picture_files::tga({3, 2, 1, 8, 0x20, 0, {}, 0, raw({10, 200})}), 2, 1,
                     pixels({10, 10, 10, 255, 200, 200, 200, 255})});
    cases.push_back({"colour mapped",
                     picture_files::tga({1, 2, 1, 8, 0x20, 24, raw({1, 2, 3, 4, 5, 6}), 2, raw({1, 0})}), 2,
                     1, pixels({6, 5, 4, 255, 3, 2, 1, 255})});
    cases.push_back({"run length",
                     picture_files::tga({10, 3, 1, 24, 0x20, 0, {}, 0, raw({0x81, 1, 2, 3, 0x00, 9, 8, 7})}),
                     3, 1, pixels({3, 2, 1, 255, 3, 2, 1, 255, 7, 8, 9, 255})});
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
    add("grey 1 bit", {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {0xA0}, {}, {}},
        pixels({255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}));
    add("grey 2 bits", {2, 1, PNG_COLOR_TYPE_GRAY, 2, false, {0x70}, {}, {}},
        pixels({85, 85, 85, 255, 255, 255, 255, 255}));
    add("grey 16 bits", {1, 1, PNG_COLOR_TYPE_GRAY, 16, false, {0x80, 0x00}, {}, {}},
        pixels({128, 128, 128, 255}));
    add("grey alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {40, 90}, {}, {}},
        pixels({40, 40, 40, 90}));
    add("rgb 16 bits", {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {0xFF, 0xFF, 0x00, 0x00, 0x12, 0x34}, {}, {}},
        pixels({255, 0, 0x12, 255}));
    add("palette with transparency",
        {2, 1, PNG_COLOR_TYPE_PALETTE, 4, false, {0x10}, {0x112233, 0x445566}, {0, 200}},
        pixels({0x44, 0x55, 0x66, 200, 0x11, 0x22, 0x33, 0}));
    add("rgba 16 bits", {1, 1, PNG_COLOR_TYPE_RGBA, 16, false, {1, 0, 2, 0, 3, 0, 4, 0}, {}, {}},
        pixels({1, 2, 3, 4}));
    const d3dx::Image image = picture_files::pattern(9, 7, true);
    add("interlaced", {9, 7, PNG_COLOR_TYPE_RGBA, 8, true, image.rgba, {}, {}}, image.rgba);
    for (const DecodeCase& c : cases)
        expectDecodes(c, d3dx::decodePng);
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

struct Decoder {
    const char* name;
    std::optional<d3dx::Image> (*decode)(std::span<const std::uint8_t>);
    std::string file;
};

std::vector<Decoder> validFiles() {
    const d3dx::Image image = picture_files::pattern(8, 4, true);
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
    setBigEndian(png, 16, 16384);
    setBigEndian(png, 20, 16384);
    std::string jpeg = picture_files::jpeg(picture_files::pattern(16, 16, false), false, 80);
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (static_cast<std::uint8_t>(jpeg[i]) == 0xFF && static_cast<std::uint8_t>(jpeg[i + 1]) == 0xC0) {
            jpeg[i + 5] = jpeg[i + 6] = jpeg[i + 7] = jpeg[i + 8] = '\x3F'; // 16191 x 16191
            break;
        }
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
            const auto twin = folder / ("basn" + name.substr(4));
            const std::optional<d3dx::Image> plain = d3dx::decodePng(bytesOf(readWhole(twin)));
            ASSERT_TRUE(plain) << twin;
            EXPECT_EQ(image->rgba, plain->rgba) << name;
        }
    }
    EXPECT_GT(checked, 100);
}

TEST(PictureDecoding, BmpSuite) {
    const auto folder = kShared / "bmpsuite";
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "no BMP Suite";
    const std::optional<d3dx::Image> reference =
        d3dx::decodeBmp(bytesOf(readWhole(folder / "good" / "rgb24.bmp")));
    ASSERT_TRUE(reference);
    for (const auto& file : std::filesystem::directory_iterator(folder / "good")) {
        const std::string name = file.path().filename().string();
        const std::optional<d3dx::Image> image = d3dx::decodeBmp(bytesOf(readWhole(file.path())));
        ASSERT_TRUE(image) << name;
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
        d3d::Texture* texture = nullptr;
        ASSERT_EQ(d3d::Texture::create(8, 4, 0, 0, format, d3d::D3DPOOL_SCRATCH, &texture), d3d::S_OK);
        for (std::uint32_t level = 0; level < texture->levelCount(); ++level) {
            d3d::LockedRect rect;
            texture->lockRect(level, &rect);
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
    auto patched = [&](std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> file = good;
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return file;
    };
    EXPECT_TRUE(d3dx::readDds(good));
    EXPECT_FALSE(d3dx::readDds(patched(4 + 108, 0x200)));    // cube map
    EXPECT_FALSE(d3dx::readDds(patched(4 + 108, 0x200000))); // volume
    EXPECT_FALSE(d3dx::readDds(patched(4 + 80, d3d::makeFourCC('D', 'X', '1', '0'))));
    EXPECT_FALSE(d3dx::readDds(patched(4 + 24, 9)));         // more levels than a 4x4 texture has
    EXPECT_FALSE(d3dx::readDds(patched(4 + 12, 16384 * 2))); // width beyond the largest texture
}

} // namespace

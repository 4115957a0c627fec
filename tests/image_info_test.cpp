/*
 * Checks what is reported about a picture held in memory or in a file: size, mip levels, pixel
 * format and file kind. Small pictures are built in memory, and the refused ones are mostly made
 * by changing bytes of a good file at fixed offsets. The small helpers at file scope find and edit
 * PNG chunks; they take the file by value, so one good picture can serve many cases.
 */
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/image.h"
#include "platform/d3dx/image_info.h"
#include "platform/win/native_path.h"
#include "tests/support/picture_files.h"
#include "tests/support/temp_dir.h"
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

namespace {

// The span points into the string and owns nothing, so the string has to outlive the call that
// reads it.
std::span<const std::uint8_t> bytesOf(const std::string& file) {
    return {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
}

// A level count of 0 asks for the full mip chain: 16 x 8 gives 16, 8, 4, 2 and 1 on the longer
// side, the five levels expected below. The texture is released once its bytes are in the vector.
std::string ddsFile(std::uint32_t width, std::uint32_t height, d3d::Format format) {
    d3d::Texture* texture = nullptr;
    d3d::Texture::create(width, height, 0, 0, format, d3d::D3DPOOL_SCRATCH, &texture);
    const std::vector<std::uint8_t> file = d3dx::writeDds(*texture);
    texture->release();
    return {file.begin(), file.end()};
}

struct InfoCase {
    const char* what;
    std::string file;
    std::uint32_t width, height, levels;
    d3d::Format format;
    d3dx::ImageFileFormat kind;
};

TEST(ImageInfo, FromHeadersOfEveryKind) {
    const d3dx::Image opaque = picture_files::pattern(8, 2, false);
    // Two rows of four one-byte pixels make the 8 zero bytes; a row of four needs no padding,
    // since BMP rows are multiples of four bytes.
    picture_files::BmpLayout paletted{
        4, 2, 8, 0, 40, std::vector<std::uint32_t>(256), 0, {}, std::string(8, '\0')};
    const InfoCase cases[] = {
        {"bmp 24", picture_files::bmp24(opaque), 8, 2, 1, d3d::D3DFMT_R8G8B8, d3dx::D3DXIFF_BMP},
        {"bmp 8", picture_files::bmp(paletted), 4, 2, 1, d3d::D3DFMT_P8, d3dx::D3DXIFF_BMP},
        {"png rgba", picture_files::pngRgba(opaque), 8, 2, 1, d3d::D3DFMT_A8R8G8B8, d3dx::D3DXIFF_PNG},
        {"png grey",
         picture_files::png({3, 5, PNG_COLOR_TYPE_GRAY, 8, false, std::vector<std::uint8_t>(15), {}, {}}), 3,
         5, 1, d3d::D3DFMT_L8, d3dx::D3DXIFF_PNG},
        {"jpeg", picture_files::jpeg(opaque, false, 80), 8, 2, 1, d3d::D3DFMT_X8R8G8B8, d3dx::D3DXIFF_JPG},
        {"jpeg grey", picture_files::jpeg(opaque, true, 80), 8, 2, 1, d3d::D3DFMT_L8, d3dx::D3DXIFF_JPG},
        {"tga 32", picture_files::tga({2, 2, 1, 32, 8, 0, {}, 0, std::string(8, '\0')}), 2, 1, 1,
         d3d::D3DFMT_A8R8G8B8, d3dx::D3DXIFF_TGA},
        {"tga grey of the largest side", picture_files::tga({3, 16384, 1, 8, 0, 0, {}, 0, std::string(16384, '\0')}),
         16384, 1, 1, d3d::D3DFMT_L8, d3dx::D3DXIFF_TGA},
        {"dds dxt5", ddsFile(16, 8, d3d::D3DFMT_DXT5), 16, 8, 5, d3d::D3DFMT_DXT5, d3dx::D3DXIFF_DDS},
        {"dds a1r5g5b5", ddsFile(2, 2, d3d::D3DFMT_A1R5G5B5), 2, 2, 2, d3d::D3DFMT_A1R5G5B5,
         d3dx::D3DXIFF_DDS},
    };
    for (const InfoCase& c : cases) {
        d3dx::ImageInfo info;
        ASSERT_EQ(d3dx::getImageInfoFromFileInMemory(bytesOf(c.file), &info), d3d::S_OK) << c.what;
        EXPECT_EQ(info.width, c.width) << c.what;
        EXPECT_EQ(info.height, c.height) << c.what;
        EXPECT_EQ(info.mipLevels, c.levels) << c.what;
        EXPECT_EQ(info.format, c.format) << c.what;
        EXPECT_EQ(info.imageFileFormat, c.kind) << c.what;
    }
}

// XOR with a value other than zero changes the byte whatever it was, so the damage cannot happen
// to leave a correct CRC.
std::string flipByte(std::string file, std::size_t at) {
    file[at] = static_cast<char>(file[at] ^ 0x5A);
    return file;
}

std::string withByte(std::string file, std::size_t at, char value) {
    file[at] = value;
    return file;
}

// Each char is made unsigned before it is widened; a signed one above 0x7F would otherwise fill
// the upper bits with ones. The bytes 00 00 40 00 give 16384.
std::uint32_t bigEndianAt(const std::string& file, std::size_t at) {
    return std::uint32_t{static_cast<std::uint8_t>(file[at])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(file[at + 1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(file[at + 2])} << 8 | static_cast<std::uint8_t>(file[at + 3]);
}

// A PNG chunk is a four-byte length, a four-byte type, the data and a four-byte CRC, so the length
// stands just before the type. The type has to occur in the file, because the search result is
// used unchecked.
std::uint32_t pngChunkLength(const std::string& png, const char* type) {
    return bigEndianAt(png, png.find(type) - 4);
}

// The 12 bytes beside the data are length, type and CRC. The length is read before erase changes
// the string.
std::string withoutChunk(std::string png, const char* type) {
    const std::size_t at = png.find(type) - 4;
    return png.erase(at, 12 + pngChunkLength(png, type));
}

// A text chunk whose CRC is wrong, placed after the header: libpng drops it and decodes the rest.
std::string withDamagedTextChunk(std::string png) {
    // The count of 16 is given because the literal holds zero bytes: four each for length, type,
    // data and CRC.
    const std::string chunk = std::string("\0\0\0\x04tEXta=b\0\xDE\xAD\xBE\xEF", 16);
    // 8 bytes of signature and 25 of header chunk (13 of data and 12 around them) put the
    // insertion at offset 33.
    return png.insert(8 + 25, chunk);
}

TEST(ImageInfo, PngWithADamagedAncillaryChunkPasses) {
    const std::string png = withDamagedTextChunk(picture_files::pngRgba(picture_files::pattern(4, 4, false)));
    d3dx::ImageInfo info;
    ASSERT_EQ(d3dx::getImageInfoFromFileInMemory(bytesOf(png), &info), d3d::S_OK);
    EXPECT_EQ(info.width, 4u);
    EXPECT_TRUE(d3dx::decodePng(bytesOf(png)));
}

TEST(ImageInfo, RefusesWhatIsNoPicture) {
    std::string png = picture_files::pngRgba(picture_files::pattern(2, 2, false));
    // 16384 x 16384 RGBA in a file of a few hundred bytes: the header's CRC is made to fit.
    std::string giantPng = png;
    // Width and height start at offset 16, after the signature (8), the chunk length (4) and the
    // type (4). Each becomes 00 00 40 00, which is 16384.
    giantPng.replace(16, 8, std::string("\0\0\x40\0\0\0\x40\0", 8));
    {
        // The CRC covers type and data but not the length: 4 + 13 = 17 bytes from offset 12. It is
        // stored at offset 29, highest byte first. Without this the file would be refused for its
        // CRC and not for its size.
        const auto* type = reinterpret_cast<const Bytef*>(giantPng.data() + 12);
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), type, 17));
        for (int i = 0; i < 4; ++i)
            giantPng[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    }
    std::string zeroWidth = png;
    zeroWidth[16] = zeroWidth[17] = zeroWidth[18] = zeroWidth[19] = 0;
    // IHDR bytes 24 to 28: depth, colour type, compression, filter and interlace method.
    auto pngHeader = [&](std::size_t at, std::uint8_t value) {
        std::string file = png;
        file[at] = static_cast<char>(value);
        return file;
    };
    // Counted from the frame marker, two bytes of marker and two of length come first, then the
    // precision at 4, height and width at 5 to 8, and the number of components at 9.
    auto jpegFrame = [](char precision, char components) {
        std::string frame = picture_files::jpeg(picture_files::pattern(8, 8, false), false, 80);
        const std::size_t at = frame.find("\xFF\xC0");
        frame[at + 4] = precision;
        frame[at + 9] = components;
        return frame;
    };
    // A start marker and a frame header without image data. The length 0x11 is 17: 8 bytes up to
    // the component count and 9 for three components. Both sides are 65535.
    std::string hugeJpeg = "\xFF\xD8\xFF\xC0";
    hugeJpeg += std::string("\x00\x11\x08\xFF\xFF\xFF\xFF\x03", 8) + std::string(9, '\x01');
    // Each case aims at one cause. The grey TGA files carry all their pixels, so their side is
    // what is wrong: 16385 is one more than the largest side accepted above. For the data CRC, the
    // offset goes from the chunk's length field over 8 bytes of length and type and over the data
    // to the first CRC byte.
    const std::pair<const char*, std::string> cases[] = {
        {"text", "hello, world"},
        {"empty", ""},
        {"png without its header chunk", png.substr(0, 20)},
        {"png of width 0", zeroWidth},
        {"png rgba of depth 4", pngHeader(24, 4)},
        {"png grey with alpha of depth 1", withByte(pngHeader(25, 4), 24, 1)},
        {"png palette of depth 16", withByte(pngHeader(25, 3), 24, 16)},
        {"png of unknown compression", pngHeader(26, 1)},
        {"png of unknown filter method", pngHeader(27, 1)},
        {"png of unknown interlace", pngHeader(28, 2)},
        {"jpeg without a frame", std::string("\xFF\xD8\xFF\xD9", 4)},
        {"jpeg larger than any texture", hugeJpeg},
        {"jpeg of 12-bit samples", jpegFrame(12, 3)},
        {"jpeg of two components", jpegFrame(8, 2)},
        {"tga grey wider than any texture",
         picture_files::tga({3, 16385, 1, 8, 0, 0, {}, 0, std::string(16385, '\0')})},
        {"tga grey of 65535 x 2", picture_files::tga({3, 65535, 2, 8, 0, 0, {}, 0, std::string(2 * 65535, '\0')})},
        {"dds cut short", ddsFile(4, 4, d3d::D3DFMT_DXT1).substr(0, 100)},
        {"png with a damaged header CRC", flipByte(png, 29)},
        {"png with a damaged image data CRC", flipByte(png, png.find("IDAT") - 4 + pngChunkLength(png, "IDAT") + 8)},
        {"png cut before its end chunk", png.substr(0, png.find("IEND") - 4)},
        {"png cut inside its image data", png.substr(0, png.find("IDAT") + 6)},
        {"png without image data", withoutChunk(png, "IDAT")},
        {"png claiming far more pixels than its data holds", giantPng},
    };
    for (const auto& [what, file] : cases) {
        d3dx::ImageInfo info;
        EXPECT_NE(d3dx::getImageInfoFromFileInMemory(bytesOf(file), &info), d3d::S_OK) << what;
    }
}

TEST(ImageInfo, FromFilesWhateverTheirExtension) {
    TempDir dir;
    // PNG bytes under a .dds name: the kind has to come from the content.
    const auto path = dir.write("picture.dds", picture_files::pngRgba(picture_files::pattern(4, 2, false)));
    d3dx::ImageInfo info;
    ASSERT_EQ(d3dx::getImageInfoFromFile(win::fromNative(path.string()), &info), d3d::S_OK);
    EXPECT_EQ(info.imageFileFormat, d3dx::D3DXIFF_PNG);
    EXPECT_EQ(info.width, 4u);
    EXPECT_NE(d3dx::getImageInfoFromFile(win::fromNative((dir.path() / "missing.png").string()), &info),
              d3d::S_OK);
}

} // namespace

/*
 * Builds small BMP files in memory, reads them through readBmpFromMemory with different flags and
 * compares the resulting Picture byte by byte. The flags choose the output's depth, row padding
 * and row order, and whether odd sizes are accepted; malformed files must fail and leave an empty
 * Picture. The later tests pass pictures to applyColourKey, which clears the alpha of key pixels
 * and gives them the colour of opaque neighbours. That call depends on state outside the Picture:
 * it acts according to the most recent read, so read and key must follow each other directly.
 */
#include "editor/picture/bmp_reader.h"
#include "platform/win/native_path.h"
#include "tests/support/picture_files.h"
#include "tests/support/temp_dir.h"
#include <gtest/gtest.h>

namespace {

using picture_files::BmpLayout;

// The span borrows the string's storage. Passing a temporary works below because it lives until
// the end of the full expression, which includes the reader call; a span kept in a variable would
// dangle.
std::span<const std::uint8_t> bytesOf(const std::string& file) {
    return {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
}

// A 2x2 24-bit picture with four distinct colours; top row red, green; bottom row blue, white.
d3dx::Image fourColours() {
    d3dx::Image image{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}, false};
    return image;
}

// A negative height marks a BMP stored top row first, so the sign of the height and the row order
// given to bmpRows24 have to change together. If they disagreed, the file would describe an
// upside-down picture.
std::string fourColourFile(bool topDown) {
    BmpLayout layout;
    layout.width = 2;
    layout.height = topDown ? -2 : 2;
    layout.rows = picture_files::bmpRows24(fourColours(), !topDown);
    return picture_files::bmp(layout);
}

std::vector<std::uint8_t> rgba(std::initializer_list<std::uint8_t> bytes) {
    return bytes;
}

TEST(ReadBmp, RowOrderFollowsTheTopDownFlagWhateverTheFileOrder) {
    const auto top = rgba({255, 0, 0, 255, 0, 255, 0, 255});
    const auto bottom = rgba({0, 0, 255, 255, 255, 255, 255, 255});
    struct Case {
        bool fileTopDown;
        unsigned flags;
        bool rowZeroIsTop;
    };
    // The file order and the flag are combined in all four ways. Without kBmpTopDown row 0 of the
    // output is the bottom row (blue, white), even for a file stored top-down; with it row 0 is
    // red, green.
    const Case cases[] = {
        {false, kBmp32Bit | kBmpAnySize, false},
        {false, kBmp32Bit | kBmpAnySize | kBmpTopDown, true},
        {true, kBmp32Bit | kBmpAnySize, false},
        {true, kBmp32Bit | kBmpAnySize | kBmpTopDown, true},
    };
    for (const Case& c : cases) {
        Picture picture;
        ASSERT_TRUE(readBmpFromMemory(bytesOf(fourColourFile(c.fileTopDown)), c.flags, &picture));
        EXPECT_EQ(picture.width, 2);
        EXPECT_EQ(picture.height, 2);
        std::vector<std::uint8_t> expected = c.rowZeroIsTop ? top : bottom;
        const auto& second = c.rowZeroIsTop ? bottom : top;
        expected.insert(expected.end(), second.begin(), second.end());
        EXPECT_EQ(picture.pixels, expected) << c.fileTopDown << " " << c.flags;
    }
}

TEST(ReadBmp, OutputRowLayoutFollowsTheFlags) {
    // A 3x2 picture: 24-bit rows are padded to 12 bytes unless packed; 32-bit ignores the packing flag.
    // The second row shows the stride; padding is zero, never left from memory.
    d3dx::Image image = picture_files::solid(3, 2, 10, 20, 30);
    // Three pixels of four bytes make 12 bytes a row, so bytes 12 to 23 are the second row from
    // the top.
    for (std::size_t i = 12; i < 24; i += 4)
        image.rgba[i] = 40, image.rgba[i + 1] = 50, image.rgba[i + 2] = 60; // bottom row
    BmpLayout layout{3, 2, 24, 0, 40, {}, 0, {}, picture_files::bmpRows24(image, true)};
    const std::string file = picture_files::bmp(layout);
    struct Case {
        unsigned flags;
        std::size_t rowSize, pixelSize;
    };
    // Three 24-bit pixels take 9 bytes, rounded up to 12 unless packed. Three 32-bit pixels take
    // 12 bytes, already a multiple of 4, so both 32-bit cases give the same layout.
    for (const Case& c :
         {Case{kBmpAnySize, 12, 3}, Case{kBmpAnySize | kBmpPacked24, 9, 3},
          Case{kBmpAnySize | kBmp32Bit, 12, 4}, Case{kBmpAnySize | kBmp32Bit | kBmpPacked24, 12, 4}}) {
        Picture picture;
        ASSERT_TRUE(readBmpFromMemory(bytesOf(file), c.flags, &picture));
        ASSERT_EQ(picture.pixels.size(), c.rowSize * 2) << c.flags;
        for (std::size_t row = 0; row < 2; ++row) {
            const std::uint8_t* first = &picture.pixels[row * c.rowSize];
            const std::uint8_t red = row == 0 ? 40 : 10; // row 0 is the bottom row
            for (std::size_t x = 0; x < 3; ++x) {
                EXPECT_EQ(first[x * c.pixelSize], red) << c.flags << " row " << row;
                // Blue is 20 above red in both rows (10 and 30, 40 and 60). Finding it at offset 2
                // shows that the output is in RGB order, although BMP files store blue first.
                EXPECT_EQ(first[x * c.pixelSize + 2], red + 20) << c.flags << " row " << row;
                if (c.pixelSize == 4) {
                    EXPECT_EQ(first[x * 4 + 3], 255);
                }
            }
            // This loop has work only in the padded 24-bit case, where it checks bytes 9 to 11; in
            // the others the pixels fill the row.
            for (std::size_t pad = 3 * c.pixelSize; pad < c.rowSize; ++pad)
                EXPECT_EQ(first[pad], 0) << c.flags << " row " << row;
        }
    }
}

TEST(ReadBmp, PalettedRowsUnpackHighBitsFirst) {
    std::vector<std::uint32_t> palette(256, 0);
    palette[0] = 0x000000;
    palette[1] = 0xFF8040;
    palette[5] = 0x102030;
    palette[10] = 0x0A0B0C;
    palette[200] = 0xC8C8C8;
    struct Case {
        std::uint16_t bits;
        std::int32_t width;
        std::string row;
        std::vector<std::uint8_t> firstReds; // red of each pixel
    };
    // Traced by hand: 0xA0 is 1010 0000, so three 1-bit pixels are entries 1, 0, 1. The bytes 0x15
    // 0xA1 give the 4-bit entries 1, 5, 10 and an unused 1. The 8-bit row names entries 5 and 200
    // directly. The strings carry an explicit length because they contain zero bytes.
    const Case cases[] = {
        {1, 3, std::string("\xA0\0\0\0", 4), {0xFF, 0x00, 0xFF}},
        // Odd width: only the high half of the last byte counts.
        {4, 3, std::string("\x15\xA1\0\0", 4), {0xFF, 0x10, 0x0A}},
        {8, 2, std::string("\x05\xC8\0\0", 4), {0x10, 0xC8}},
    };
    for (const Case& c : cases) {
        BmpLayout layout;
        layout.width = c.width;
        layout.height = 1;
        layout.bits = c.bits;
        // The palette is cut to the 2, 16 or 256 entries that the depth can address, so the
        // indices used in each row must stay below that.
        layout.palette.assign(palette.begin(), palette.begin() + (1 << c.bits));
        layout.rows = c.row;
        std::string file = picture_files::bmp(layout);
        if (c.bits == 8)
            file += std::string(1024, '\0'); // never read, only there
        Picture picture;
        ASSERT_TRUE(readBmpFromMemory(bytesOf(file), kBmpAnySize | kBmp32Bit, &picture)) << c.bits;
        ASSERT_EQ(picture.pixels.size(), c.firstReds.size() * 4);
        for (std::size_t i = 0; i < c.firstReds.size(); ++i) {
            EXPECT_EQ(picture.pixels[i * 4], c.firstReds[i]) << c.bits << " pixel " << i;
            EXPECT_EQ(picture.pixels[i * 4 + 3], 255);
        }
    }
}

// The two sides need not be equal: 4x1 passes without kBmpAnySize, and a side of 1 counts as a
// power of two. 3x5 passes only with the flag.
TEST(ReadBmp, SizeMustBePowersOfTwoUnlessAnySize) {
    d3dx::Image image = picture_files::solid(3, 5, 1, 2, 3);
    const std::string file = picture_files::bmp24(image);
    Picture picture;
    EXPECT_FALSE(readBmpFromMemory(bytesOf(file), kBmp32Bit, &picture));
    EXPECT_TRUE(readBmpFromMemory(bytesOf(file), kBmp32Bit | kBmpAnySize, &picture));
    const std::string square = picture_files::bmp24(picture_files::solid(4, 1, 1, 2, 3));
    EXPECT_TRUE(readBmpFromMemory(bytesOf(square), kBmp32Bit, &picture));
}

TEST(ReadBmp, RejectsWhatItDoesNotRead) {
    const std::string good = picture_files::bmp24(picture_files::solid(4, 4, 1, 2, 3));
    // Overwrites bytes in a copy of a valid 4x4 file and keeps its length, so each case differs
    // from a readable file in one field. The count comes from the string, which is why values
    // containing zero bytes are built with a length; a plain literal would end at the first zero.
    auto patched = [&](std::size_t offset, std::string bytes) {
        std::string file = good;
        file.replace(offset, bytes.size(), bytes);
        return file;
    };
    BmpLayout eightBit{4, 4, 8, 0, 40, std::vector<std::uint32_t>(16, 0), 16, {}, std::string(16, '\0')};
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"signature", patched(0, "MB")},
        {"width 0", patched(18, std::string("\0\0\0\0", 4))},
        {"negative width", patched(18, "\xFC\xFF\xFF\xFF")},
        {"height 0", patched(22, std::string("\0\0\0\0", 4))},
        {"16 bits", patched(28, std::string("\x10\0", 2))},
        {"32 bits", patched(28, std::string("\x20\0", 2))},
        {"2 bits", patched(28, std::string("\x02\0", 2))},
        {"compressed", patched(30, std::string("\x01\0\0\0", 4))},
        {"bitfields", patched(30, std::string("\x03\0\0\0", 4))},
        {"pixel offset past the end", patched(10, std::string("\0\0\x01\0", 4))},
        // 16 palette colours declared, but 256 are always read: the file is too short for them.
        {"short palette", picture_files::bmp(eightBit)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        Picture picture;
        // The picture starts with leftovers from an imagined earlier read, so a failing read that
        // returned without resetting its output would be noticed.
        picture.width = 9;
        picture.pixels.resize(3);
        EXPECT_FALSE(readBmpFromMemory(bytesOf(c.file), kBmp32Bit | kBmpAnySize, &picture)) << c.what;
        EXPECT_EQ(picture.width, 0) << c.what;
        EXPECT_EQ(picture.height, 0) << c.what;
        EXPECT_TRUE(picture.pixels.empty()) << c.what;
    }
}

// A width of 4 gives rows of 4 * 3 = 12 bytes without padding. The last byte of the file therefore
// belongs to a pixel, and even the prefix that lacks just that byte must fail.
TEST(ReadBmp, RejectsEveryTruncatedPrefix) {
    const std::string file = picture_files::bmp24(picture_files::pattern(4, 2, false));
    for (std::size_t size = 0; size < file.size(); ++size) {
        Picture picture;
        EXPECT_FALSE(readBmpFromMemory(bytesOf(file.substr(0, size)), kBmp32Bit | kBmpAnySize, &picture))
            << size;
    }
}

TEST(ReadBmp, HugeDeclaredSizesFailBeforeAllocating) {
    // Under the address sanitizer an allocation of the declared size would abort the test.
    struct Case {
        std::int32_t width, height;
        std::uint16_t bits;
    };
    // Besides being huge, some sizes wrap in 32-bit arithmetic: 0x40000000 pixels of 4 bytes are
    // 2^32, which becomes 0, and so does 65536 * 65536. A check done on the wrapped product would
    // accept them although the file holds only 64 bytes of pixels.
    for (const Case& c : {Case{0x40000000, 0x40000000, 24}, Case{0x7FFFFFFF, 1, 24}, Case{1, -0x7FFFFFFF, 1},
                          Case{65536, 65536, 1}}) {
        BmpLayout layout;
        layout.width = c.width;
        layout.height = c.height;
        layout.bits = c.bits;
        if (c.bits == 1)
            layout.palette = {0, 0xFFFFFF};
        layout.rows = std::string(64, '\x55');
        Picture picture;
        EXPECT_FALSE(
            readBmpFromMemory(bytesOf(picture_files::bmp(layout)), kBmp32Bit | kBmpAnySize, &picture))
            << c.width << "x" << c.height;
    }
}

// An empty path, a missing file and a null output each return false. The 2x2 file needs no
// kBmpAnySize, so the null case cannot fail because of the size, as the last read confirms.
TEST(ReadBmp, PathFailures) {
    TempDir dir;
    Picture picture;
    EXPECT_FALSE(readBmp("", kBmp32Bit, &picture));
    EXPECT_FALSE(readBmp(win::fromNative((dir.path() / "missing.bmp").string()), kBmp32Bit, &picture));
    EXPECT_FALSE(
        readBmp(win::fromNative(dir.write("x.bmp", fourColourFile(false)).string()), kBmp32Bit, nullptr));
    EXPECT_TRUE(
        readBmp(win::fromNative(dir.write("y.bmp", fourColourFile(false)).string()), kBmp32Bit, &picture));
    EXPECT_EQ(picture.width, 2);
}

// Reads a picture given as rows of characters: '#' key colour (magenta), letters opaque colours.
Picture keyed(const std::vector<std::string>& rows) {
    // The width is taken from the first row, so there must be at least one row and all must be
    // equally long.
    d3dx::Image image{
        static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size()), {}, false};
    for (const std::string& row : rows)
        for (char c : row) {
            // A letter's code is its red and twice the code its green, so expected averages can be
            // worked out from the letters: 'A' is 65, 130, 100. The fixed blue of 100 keeps
            // letters distinct from the key colour.
            if (c == '#')
                image.rgba.insert(image.rgba.end(), {255, 0, 255, 255});
            else
                image.rgba.insert(image.rgba.end(),
                                  {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c * 2),
                                   static_cast<std::uint8_t>(100), 255});
        }
    Picture picture;
    const std::string file = picture_files::bmp24(image);
    EXPECT_TRUE(readBmpFromMemory(bytesOf(file), kBmp32Bit | kBmpAnySize | kBmpTopDown, &picture));
    // Has to come right after the 32-bit read; a 24-bit read in between would make this call leave
    // the picture alone.
    applyColourKey(picture, 255, 0, 255);
    return picture;
}

// Assumes four bytes a pixel and coordinates inside the picture. The pointer is valid as long as
// the picture's pixels are neither resized nor destroyed.
const std::uint8_t* pixelAt(const Picture& picture, int x, int y) {
    return &picture.pixels[(std::size_t(y) * picture.width + x) * 4];
}

TEST(ApplyColourKey, KeyPixelsTakeTheirNearestOpaqueNeighboursColour) {
    // x=3 has opaque pixels at distance 3 on both sides ('A' = 65 and 'G' = 71) and none closer.
    const Picture picture = keyed({"A#####G"});
    const std::uint8_t* p = pixelAt(picture, 3, 0);
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(p[0], (65 + 71) / 2);
    EXPECT_EQ(p[1], (130 + 142) / 2);
    EXPECT_EQ(p[2], 100);
    // x=1 sees only 'A' at distance 1.
    EXPECT_EQ(pixelAt(picture, 1, 0)[0], 65);
    EXPECT_EQ(pixelAt(picture, 0, 0)[3], 255);
}

// The middle pixel has 'B' above and 'C' to its right, both at distance 1, and takes their
// average: 133 / 2 truncates to 66. From the bottom left corner neither letter lies on the same
// row or column.
TEST(ApplyColourKey, LooksAlongColumnsAndRowsOnly) {
    // The pixel in the middle has opaque pixels above (distance 1) and a diagonal one that does not count.
    const Picture picture = keyed({"#B#", "##C", "###"});
    const std::uint8_t* middle = pixelAt(picture, 1, 1);
    EXPECT_EQ(middle[3], 0);
    EXPECT_EQ(middle[0], (66 + 67) / 2); // above 'B' and right 'C'
    const std::uint8_t* corner = pixelAt(picture, 0, 2);
    EXPECT_EQ(corner[0], 255); // nothing along its row or column up to 9 away: keeps the key colour
    EXPECT_EQ(corner[2], 255);
}

TEST(ApplyColourKey, FarOrMissingNeighboursLeaveTheKeyColour) {
    const Picture all = keyed({"####", "####"});
    // Alpha is cleared even when no opaque pixel exists to take a colour from.
    for (std::size_t i = 0; i < all.pixels.size(); i += 4) {
        EXPECT_EQ(all.pixels[i + 3], 0);
        EXPECT_EQ(all.pixels[i], 255);
        EXPECT_EQ(all.pixels[i + 1], 0);
    }
    // The pixel at x=9 receives the colour of 'A', yet its neighbour at x=10 stays magenta. Filled
    // pixels are not sources themselves, so colour does not spread beyond the reach of 9.
    const Picture far = keyed({"A##########"});
    EXPECT_EQ(pixelAt(far, 9, 0)[0], 65);   // distance 9: reached
    EXPECT_EQ(pixelAt(far, 10, 0)[0], 255); // distance 10: out of reach
    EXPECT_EQ(pixelAt(far, 10, 0)[3], 0);
}

// Both pictures consist entirely of key pixels, so a call that took effect on the 32-bit one would
// show at once as cleared alpha.
TEST(ApplyColourKey, ActsOnlyAfterA32BitRead) {
    const std::string file = picture_files::bmp24(picture_files::solid(2, 2, 255, 0, 255));
    Picture picture;
    ASSERT_TRUE(readBmpFromMemory(bytesOf(file), kBmp32Bit, &picture));
    Picture other;
    ASSERT_TRUE(readBmpFromMemory(bytesOf(file), kBmpPacked24, &other));
    const std::vector<std::uint8_t> before = picture.pixels;
    applyColourKey(picture, 255, 0, 255); // the last read was 24-bit
    EXPECT_EQ(picture.pixels, before);
    // Here the picture matches the last read, but it has no alpha byte: its size stays 2 * 2 * 3 =
    // 12.
    applyColourKey(other, 255, 0, 255);
    EXPECT_EQ(other.pixels.size(), 12u);
}

} // namespace

/*
 * Checks that ByteReader gives the same values whether its bytes lie in memory or arrive through a
 * callback in small pieces. LittleEndianWriter produces the input, and piecewise wraps the same
 * vector as a slow or shortened source. Reads, skips and views move one shared position forward;
 * only a reader over memory can seek.
 */
#include "editor/model/binary_text.h"
#include "samples/little_endian_writer.h"

#include <gtest/gtest.h>

namespace {

// A reader over bytes delivered at most pieceBytes at a time, as a file read in pieces.
ByteReader piecewise(const std::vector<std::uint8_t>& bytes, std::size_t pieceBytes,
                     std::size_t deliveredBytes) {
    // The offset is shared because the callback outlives this function. The vector is captured by
    // reference, so the caller must keep it alive as long as the reader.
    auto offset = std::make_shared<std::size_t>(0);
    return ByteReader(bytes.size(), [&bytes, pieceBytes, deliveredBytes, offset](std::uint8_t* into,
                                                                                 std::size_t max) {
        // Returns 0 once deliveredBytes have been handed out; the inner min keeps the unsigned
        // subtraction from wrapping. The reader is still told the full size, which imitates a file
        // that shrank.
        const std::size_t n = std::min({max, pieceBytes, deliveredBytes - std::min(*offset, deliveredBytes)});
        std::memcpy(into, bytes.data() + *offset, n);
        *offset += n;
        return n;
    });
}

TEST(ByteReader, ReadsTheSameFromMemoryAndFromPieces) {
    LittleEndianWriter out;
    out.u8(7).i32(-2).f32(1.5f).text("Basis").i32(2000).text(std::string_view("a\0b", 3));
    const std::vector<std::uint8_t>& bytes = out.bytes();
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, bytes.size()}) {
        SCOPED_TRACE(piece);
        ByteReader in =
            piece == bytes.size() ? ByteReader(std::span(bytes)) : piecewise(bytes, piece, bytes.size());
        std::uint8_t byte;
        std::int32_t word;
        float value;
        std::optional<std::string> text, overlong, zeroed;
        ASSERT_TRUE(in.readU8(byte) && in.readI32(word) && in.readF32(value) && readText(in, text));
        EXPECT_EQ(byte, 7);
        EXPECT_EQ(word, -2);
        EXPECT_EQ(value, 1.5f);
        EXPECT_EQ(text, "Basis");
        ASSERT_TRUE(readText(in, overlong)); // length 2000: absent, only the length consumed
        EXPECT_FALSE(overlong);
        // Left over are the last text's 4-byte length and its 3 bytes.
        EXPECT_EQ(in.remaining(), 7u);
        ASSERT_TRUE(readText(in, zeroed));
        EXPECT_EQ(zeroed, "a"); // a zero byte ends the text
        // Nothing is left: all three bytes of "a\0b" were consumed although the text ends at the
        // zero.
        EXPECT_FALSE(in.readU8(byte));
    }
}

TEST(ByteReader, FailsPastTheEndAndWhenTheFileDeliversLessThanItsSize) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6};
    std::int32_t word;
    ByteReader memory{std::span(bytes)};
    EXPECT_TRUE(memory.readI32(word));
    EXPECT_FALSE(memory.readI32(word));

    ByteReader shrunk = piecewise(bytes, 2, 5); // one byte never arrives
    EXPECT_TRUE(shrunk.readI32(word));
    EXPECT_FALSE(shrunk.readI32(word));
}

TEST(ByteReader, SkipsAndViewsInMemoryAndInPieces) {
    LittleEndianWriter out;
    out.u8(0xEF).u8(0xBE);
    for (int i = 0; i < 10000; ++i)
        out.u8(static_cast<std::uint8_t>(i));
    out.u32(0x01020304);
    const std::vector<std::uint8_t>& bytes = out.bytes();
    for (std::size_t piece : {std::size_t{7}, bytes.size()}) {
        SCOPED_TRACE(piece);
        ByteReader in =
            piece == bytes.size() ? ByteReader(std::span(bytes)) : piecewise(bytes, piece, bytes.size());
        std::uint16_t half;
        std::uint32_t word;
        std::span<const std::uint8_t> view;
        ASSERT_TRUE(in.readU16(half) && in.skip(9000) && in.readView(3, view));
        EXPECT_EQ(half, 0xBEEF);
        // Each byte holds its index modulo 256, so the view starts with 9000 - 35 * 256 = 40.
        EXPECT_EQ(view[0], static_cast<std::uint8_t>(9000));
        EXPECT_EQ(in.position(), 2u + 9003u);
        // 997 + 4 = 1001 bytes remain, so this misses by one. A failed skip consumes nothing, or
        // the next line would fail.
        EXPECT_FALSE(in.skip(1002)); // only 997 bytes and the word are left
        ASSERT_TRUE(in.skip(997) && in.readU32(word));
        EXPECT_EQ(word, 0x01020304u);
        EXPECT_EQ(in.remaining(), 0u);
    }
}

TEST(ByteReader, SeeksOnlyOverBytesInMemory) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
    ByteReader memory{std::span(bytes)};
    std::uint8_t byte;
    EXPECT_TRUE(memory.seek(3) && memory.readU8(byte));
    EXPECT_EQ(byte, 4);
    // The end itself is a valid position; one past it is not.
    EXPECT_TRUE(memory.seek(4));
    EXPECT_FALSE(memory.seek(5));
    EXPECT_TRUE(memory.seek(0) && memory.readU8(byte));
    EXPECT_EQ(byte, 1);
    EXPECT_FALSE(piecewise(bytes, 2, bytes.size()).seek(0));
}

TEST(ByteReader, CountsAreCheckedAgainstWhatRemains) {
    const std::vector<std::uint8_t> bytes(100);
    const ByteReader in{std::span(bytes)};
    // 25 * 4 fills the 100 bytes exactly, while 26 * 4 = 104 exceeds them.
    EXPECT_TRUE(in.canHold(25, 4));
    EXPECT_FALSE(in.canHold(26, 4));
    EXPECT_FALSE(in.canHold(-1, 4));
    EXPECT_TRUE(in.canHold(0, 72));
}

} // namespace

#include "editor/model/byte_reader.h"
#include "samples/little_endian_writer.h"

#include <gtest/gtest.h>

namespace {

// A reader over bytes delivered at most pieceBytes at a time, as a file read in pieces.
ByteReader piecewise(const std::vector<std::uint8_t>& bytes, std::size_t pieceBytes,
                     std::size_t deliveredBytes) {
    auto offset = std::make_shared<std::size_t>(0);
    return ByteReader(bytes.size(), [&bytes, pieceBytes, deliveredBytes, offset](std::uint8_t* into,
                                                                                 std::size_t max) {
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
        ASSERT_TRUE(in.readU8(byte) && in.readI32(word) && in.readF32(value) && in.readText(text));
        EXPECT_EQ(byte, 7);
        EXPECT_EQ(word, -2);
        EXPECT_EQ(value, 1.5f);
        EXPECT_EQ(text, "Basis");
        ASSERT_TRUE(in.readText(overlong)); // length 2000: absent, only the length consumed
        EXPECT_FALSE(overlong);
        EXPECT_EQ(in.remaining(), 7u);
        ASSERT_TRUE(in.readText(zeroed));
        EXPECT_EQ(zeroed, "a"); // a zero byte ends the text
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

TEST(ByteReader, CountsAreCheckedAgainstWhatRemains) {
    const std::vector<std::uint8_t> bytes(100);
    const ByteReader in{std::span(bytes)};
    EXPECT_TRUE(in.canHold(25, 4));
    EXPECT_FALSE(in.canHold(26, 4));
    EXPECT_FALSE(in.canHold(-1, 4));
    EXPECT_TRUE(in.canHold(0, 72));
}

} // namespace

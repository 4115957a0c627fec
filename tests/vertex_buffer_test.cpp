/*
 * Exercises the vertex buffer through create, lock, unlock and release. It covers which byte
 * ranges may be locked, how locks pair with unlocks and advance the change counter, what a new
 * buffer contains, and which create calls are refused. A lock yields a pointer into the same
 * storage that data() exposes, so writes made under a lock can be read back there after the
 * unlock.
 */
#include "platform/d3d/vertex_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace d3d;

namespace {

TEST(VertexBuffer, LockRangesInsideTheBufferOnly) {
    VertexBuffer* buffer = nullptr;
    ASSERT_EQ(VertexBuffer::create(96, 0, 0x142, D3DPOOL_MANAGED, &buffer), S_OK);
    struct Case {
        std::uint32_t offset, size;
        HRESULT result;
    };
    // A size of 0 locks from the offset to the end, so it still needs an offset below 96. 90 + 7
    // ends at 97, one byte too far. In the last case 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits,
    // which would look in range if the end were computed without regard to overflow.
    const Case cases[] = {{0, 0, S_OK},
                          {0, 96, S_OK},
                          {24, 72, S_OK},
                          {95, 1, S_OK},
                          {24, 0, S_OK},
                          {96, 0, D3DERR_INVALIDCALL},
                          {0, 97, D3DERR_INVALIDCALL},
                          {90, 7, D3DERR_INVALIDCALL},
                          {0xFFFFFFF0u, 0x20, D3DERR_INVALIDCALL}};
    for (const Case& c : cases) {
        std::uint8_t* data = nullptr;
        EXPECT_EQ(buffer->lock(c.offset, c.size, &data, 0), c.result) << c.offset << "+" << c.size;
        if (succeeded(c.result)) {
            EXPECT_EQ(data, buffer->data() + c.offset);
            // Locks do not nest, so without this unlock the next valid case would be refused.
            EXPECT_EQ(buffer->unlock(), S_OK);
        } else {
            EXPECT_EQ(data, nullptr);
        }
    }
    EXPECT_EQ(buffer->release(), 0u);
}

TEST(VertexBuffer, UnlockCountsAsAChangeAndLocksDoNotNest) {
    VertexBuffer* buffer = nullptr;
    ASSERT_EQ(VertexBuffer::create(16, 0, 0x42, D3DPOOL_MANAGED, &buffer), S_OK);
    EXPECT_EQ(buffer->unlock(), D3DERR_INVALIDCALL);
    std::uint8_t* data = nullptr;
    ASSERT_EQ(buffer->lock(0, 0, &data, 0), S_OK);
    std::uint8_t* again = nullptr;
    EXPECT_EQ(buffer->lock(0, 0, &again, 0), D3DERR_INVALIDCALL);
    // Read after the refused second lock, so the increase of one can only come from the unlock.
    const std::uint64_t before = buffer->changeCount();
    EXPECT_EQ(buffer->unlock(), S_OK);
    EXPECT_EQ(buffer->changeCount(), before + 1);
    EXPECT_EQ(buffer->vertexFormat(), 0x42u);
    EXPECT_EQ(buffer->length(), 16u);
    buffer->release();
}

// Small buffers come from the heap, large ones from fresh pages (with the huge-page hint); either
// reads as zeros until written and holds exactly its length.
TEST(VertexBuffer, NewBuffersReadAsZerosOverTheirWholeLength) {
    // No length is a multiple of 4096, so the last bytes always fall in a partly used page.
    for (const std::uint32_t length : {16u, 4097u, (8u << 20) + 24u, (72u << 20) + 48u}) {
        SCOPED_TRACE(length);
        VertexBuffer* buffer = nullptr;
        ASSERT_EQ(VertexBuffer::create(length, 0, 0x142, D3DPOOL_MANAGED, &buffer), S_OK);
        EXPECT_EQ(buffer->length(), length);
        EXPECT_TRUE(std::all_of(buffer->data(), buffer->data() + length, [](std::uint8_t b) { return b == 0; }));
        std::uint8_t* data = nullptr;
        ASSERT_EQ(buffer->lock(0, 0, &data, 0), S_OK);
        std::fill(data, data + length, std::uint8_t{0xA5});
        EXPECT_EQ(buffer->unlock(), S_OK);
        EXPECT_EQ(buffer->data()[length - 1], 0xA5);
        buffer->release();
    }
}

TEST(VertexBuffer, EmptyBufferIsRefused) {
    // The pointer is never followed; it is non-null only to show that create resets it on failure.
    VertexBuffer* buffer = reinterpret_cast<VertexBuffer*>(1);
    EXPECT_EQ(VertexBuffer::create(0, 0, 0x42, D3DPOOL_MANAGED, &buffer), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(VertexBuffer::create(16, 0, 0x42, D3DPOOL_MANAGED, nullptr), D3DERR_INVALIDCALL);
}

} // namespace

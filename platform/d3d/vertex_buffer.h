#pragma once
#include "platform/d3d/d3d_types.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace d3d {

// Vertices held in memory (every pool behaves as managed: the bytes survive a reset); a device
// uploads them when they are drawn and watches changeCount() to know when its copy is stale.
class VertexBuffer : public Unknown {
public:
    // usage changes nothing: every buffer is written and drawn alike. Fails with D3DERR_INVALIDCALL
    // for length 0 and E_OUTOFMEMORY when the bytes cannot be had.
    static HRESULT create(std::uint32_t length, std::uint32_t usage, std::uint32_t vertexFormat, Pool pool,
                          VertexBuffer** buffer);

    // size 0 locks from offset to the end. The buffer stays locked until unlock.
    HRESULT lock(std::uint32_t offset, std::uint32_t size, std::uint8_t** data, std::uint32_t flags);
    HRESULT unlock();

    std::uint32_t length() const { return length_; }
    std::uint32_t vertexFormat() const { return vertexFormat_; }
    Pool pool() const { return pool_; }
    const std::uint8_t* data() const { return bytes_.get(); }
    // Goes up with every unlock.
    std::uint64_t changeCount() const { return changes_; }

protected:
    VertexBuffer(std::uint32_t vertexFormat, Pool pool) : vertexFormat_(vertexFormat), pool_(pool) {}
    ~VertexBuffer() override = default;
    // For devices that derive their own buffers; false when the bytes cannot be had.
    bool allocate(std::uint32_t length);

private:
    struct FreeBytes {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    // Zeroed by calloc: a large buffer comes as fresh zero pages, with no pass over it before the
    // caller writes its vertices.
    std::unique_ptr<std::uint8_t[], FreeBytes> bytes_;
    std::uint32_t length_ = 0;
    std::uint32_t vertexFormat_;
    Pool pool_;
    bool locked_ = false;
    std::uint64_t changes_ = 0;
};

} // namespace d3d

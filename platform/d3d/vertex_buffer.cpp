#include "platform/d3d/vertex_buffer.h"

#include <new>
#include <sys/mman.h>

namespace d3d {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// A buffer of many megabytes (a large mesh's triangles) is written once right after it is made:
// backed by huge pages it costs a few page faults instead of one per 4 KB. Only a hint.
void preferHugePages(std::uint8_t* bytes, std::uint32_t length) {
    const auto begin = (reinterpret_cast<std::uintptr_t>(bytes) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(bytes) + length) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace

bool VertexBuffer::allocate(std::uint32_t length) {
    bytes_.reset(static_cast<std::uint8_t*>(std::calloc(length, 1)));
    if (!bytes_) {
        length_ = 0;
        return false;
    }
    length_ = length;
    preferHugePages(bytes_.get(), length);
    return true;
}

HRESULT VertexBuffer::create(std::uint32_t length, std::uint32_t, std::uint32_t vertexFormat, Pool pool,
                             VertexBuffer** buffer) {
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0)
        return D3DERR_INVALIDCALL;
    auto* created = new (std::nothrow) VertexBuffer(vertexFormat, pool);
    if (!created)
        return E_OUTOFMEMORY;
    if (!created->allocate(length)) {
        created->release();
        return E_OUTOFMEMORY;
    }
    *buffer = created;
    return S_OK;
}

HRESULT VertexBuffer::lock(std::uint32_t offset, std::uint32_t size, std::uint8_t** data, std::uint32_t) {
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    const std::uint64_t end = size == 0 ? length_ : std::uint64_t{offset} + size;
    if (locked_ || offset >= length_ || end > length_)
        return D3DERR_INVALIDCALL;
    locked_ = true;
    *data = bytes_.get() + offset;
    return S_OK;
}

HRESULT VertexBuffer::unlock() {
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    ++changes_;
    return S_OK;
}

} // namespace d3d

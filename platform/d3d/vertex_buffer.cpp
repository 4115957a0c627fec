#include "platform/d3d/vertex_buffer.h"

#include <new>

namespace d3d {

bool VertexBuffer::allocate(std::uint32_t length) {
    try {
        bytes_.assign(length, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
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
    const std::uint64_t end = size == 0 ? bytes_.size() : std::uint64_t{offset} + size;
    if (locked_ || offset >= bytes_.size() || end > bytes_.size())
        return D3DERR_INVALIDCALL;
    locked_ = true;
    *data = bytes_.data() + offset;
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

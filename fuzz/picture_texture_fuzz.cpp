#include "platform/d3dx/texture_creation.h"
#include <cstddef>
#include <cstdint>

// A texture with its full chain from any picture file: on more than one core a PNG's rows are taken
// while it is still being decoded, and a file that breaks in its rows must leave no texture.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    d3d::Texture* texture = nullptr;
    const d3d::HRESULT result = d3dx::createTextureFromFileInMemoryEx(
        nullptr, std::span(data, size), 0, 0, 0, 0, d3d::D3DFMT_A8R8G8B8, d3d::D3DPOOL_SCRATCH, 0, 0, 0,
        nullptr, nullptr, &texture);
    if (d3d::succeeded(result) != (texture != nullptr))
        __builtin_trap();
    if (texture)
        texture->release();
    return 0;
}

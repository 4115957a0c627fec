#include "platform/d3dx/texture_creation.h"
#include <cstddef>
#include <cstdint>
#include <cstring>

// Any input is made a DDS file by its magic, then loaded as it is and converted to another format.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file(4 + size);
    std::memcpy(file.data(), "DDS ", 4);
    if (size > 0)
        std::memcpy(file.data() + 4, data, size);
    for (d3d::Format format : {d3d::D3DFMT_UNKNOWN, d3d::D3DFMT_A8R8G8B8}) {
        d3d::Texture* texture = nullptr;
        if (d3d::succeeded(d3dx::createTextureFromFileInMemoryEx(nullptr, file, 0, 0, 0, 0, format,
                                                                 d3d::D3DPOOL_SCRATCH, 0, 0, 0, nullptr,
                                                                 nullptr, &texture)))
            texture->release();
    }
    return 0;
}

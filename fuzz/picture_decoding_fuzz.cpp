#include "platform/d3dx/image.h"
#include <cstddef>
#include <cstdint>

// The PNG, JPEG and TGA decoders on the same input (each checks its own signature or header).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    (void)d3dx::decodePng(file);
    (void)d3dx::decodeJpeg(file);
    (void)d3dx::decodeTga(file);
    return 0;
}

/*
 * Runs the picture header reader on arbitrary bytes; success and failure are equally acceptable.
 */
#include "platform/d3dx/image_info.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    d3dx::ImageInfo info;
    (void)d3dx::getImageInfoFromFileInMemory(std::span<const std::uint8_t>(data, size), &info);
    return 0;
}

#include "editor/picture/bmp_reader.h"
#include "platform/d3dx/image.h"
#include <cstddef>
#include <cstdint>

// The colour-key reader with the flags its callers use, then the library's BMP decoder.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    Picture picture;
    for (unsigned flags : {kBmpAnySize | kBmp32Bit, kBmpTopDown, kBmpPacked24 | kBmpAnySize})
        if (readBmpFromMemory(file, flags, &picture))
            applyColourKey(picture, 255, 0, 255);
    (void)d3dx::decodeBmp(file);
    return 0;
}

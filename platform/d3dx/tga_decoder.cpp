/*
 * Decodes a TGA file held in memory to 8-bit RGBA through stb_image. The file's own header parser
 * runs first and later decides whether the decoded alpha counts.
 */
#include "platform/d3dx/image.h"
#include "platform/d3dx/tga_header.h"
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace d3dx {

std::optional<Image> decodeTga(std::span<const std::uint8_t> file) {
    // Our header check first: it refuses files that cannot hold their declared pixels.
    const std::optional<TgaHeader> header = readTgaHeader(file);
    // stb_image takes the length as an int, so a longer file would turn negative in the cast
    // below.
    if (!header || file.size() > 0x7FFFFFFF)
        return std::nullopt;
    int width = 0, height = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file stores; the file's own channel count goes into
    // channels, which nothing reads.
    stbi_uc* pixels =
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 4);
    if (!pixels)
        return std::nullopt;
    Image image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.hasAlpha = tgaHasAlpha(*header);
    image.rgba.resize(std::size_t{image.width} * image.height * 4);
    std::memcpy(image.rgba.data(), pixels, image.rgba.size());
    stbi_image_free(pixels);
    // A 32-bit file may declare no alpha bits yet hold zeros in the fourth byte; left alone, such
    // a picture would be fully transparent.
    if (!image.hasAlpha)
        for (std::size_t i = 3; i < image.rgba.size(); i += 4)
            image.rgba[i] = 255;
    return image;
}

} // namespace d3dx

/*
 * Encodes pixels in memory through libpng's simplified API, aborting on any failure so that
 * callers need no error path.
 */
#include "bench/support/png_file.h"

#include <png.h>

#include <cstdlib>

std::vector<std::uint8_t> pngFile(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels,
                                  bool withAlpha) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // A null buffer makes libpng report only the size needed, which the second call then fills.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        std::abort();
    std::vector<std::uint8_t> file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr))
        std::abort();
    file.resize(size);
    return file;
}

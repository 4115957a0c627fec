#include "platform/d3dx/image.h"
#include "platform/d3dx/png_image_data.h"
#include "tests/support/picture_files.h"
#include <algorithm>
#include <cstdlib>
#include <string>
#include <zlib.h>

// A small 8-bit picture whose filtered rows (filter bytes included) repeat the input, so that they
// compress well enough to be read in one piece: read so, it must hold exactly what libpng reads,
// and be refused exactly where libpng refuses it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    static constexpr std::pair<int, std::uint32_t> kKinds[] = {{0, 1}, {4, 2}, {2, 3}, {6, 4}};
    const std::uint32_t width = data[0] % 48 + 1, height = data[1] % 48 + 1;
    const auto [colourType, samples] = kKinds[data[2] % 4];
    std::string rows(std::size_t{height} * (std::size_t{width} * samples + 1), '\0');
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<char>(data[3 + i % (size - 3)]);
    uLongf streamSize = compressBound(static_cast<uLong>(rows.size()));
    std::string stream(streamSize, '\0');
    compress2(reinterpret_cast<Bytef*>(stream.data()), &streamSize, reinterpret_cast<const Bytef*>(rows.data()),
              static_cast<uLong>(rows.size()), 9);
    stream.resize(streamSize);
    const std::string file = picture_files::pngOfChunks(
        width, height, colourType, picture_files::pngChunk("IDAT", stream) + picture_files::pngChunk("IEND", ""));
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());

    const std::optional<d3dx::Image> reference = picture_files::pngAsLibpngReadsIt(bytes);
    const d3dx::PlainPng layout{width, height, samples, false, {}};
    const std::size_t pictureBytes = std::size_t{width} * height * 4;
    std::vector<std::uint8_t> rgba(std::max(pictureBytes, d3dx::plainRowBytes(layout)));
    if (d3dx::decodePlainPng(bytes, layout, rgba, nullptr) &&
        (!reference || !std::equal(reference->rgba.begin(), reference->rgba.end(), rgba.begin(),
                                   rgba.begin() + pictureBytes)))
        std::abort();
    const std::optional<d3dx::Image> decoded = d3dx::decodePng(bytes);
    if (decoded.has_value() != reference.has_value() || (decoded && decoded->rgba != reference->rgba))
        std::abort();
    return 0;
}

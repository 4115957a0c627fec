#include "editor/compressed_picture.h"

#include "editor/picture/keyed_texture.h"
#include "editor/texture_conversion.h"
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/pixel_codec.h"
#include "platform/d3dx/texture_creation.h"

#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <new>

namespace {

// The top level as four-byte RGBA pixels; empty without a texture.
std::vector<std::uint8_t> topLevelPixels(const d3d::Texture* texture) {
    if (!texture)
        return {};
    return d3dx::decodeLevel(texture->format(), texture->levelBytes(0), texture->levelWidth(0),
                             texture->levelHeight(0));
}

// The picture as painted: the same conversion into A8R8G8B8, of which only the top level is looked
// at; through the decoders that is the decoded picture, without the chain.
d3d::Texture* paintedTexture(const TextureEntry& entry) {
    if (usesColourKey(entry))
        return convertedTexture(entry, nullptr, d3d::D3DFMT_A8R8G8B8);
    d3d::Texture* texture = nullptr;
    d3dx::createTextureFromFileEx(nullptr, *entry.file, d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT, 1, 0,
                                  d3d::D3DFMT_A8R8G8B8, d3d::D3DPOOL_SCRATCH, d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT,
                                  0, nullptr, nullptr, &texture);
    return texture;
}

// The top level of the picture as painted, as four-byte RGBA pixels; empty when it cannot be read.
std::vector<std::uint8_t> paintedPixels(const TextureEntry& entry) {
    const std::unique_ptr<d3d::Texture, void (*)(d3d::Texture*)> painted(
        paintedTexture(entry), [](d3d::Texture* texture) { texture->release(); });
    return topLevelPixels(painted.get());
}

} // namespace

double peakSignalToNoise(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size())
        return 0;
    // Whole numbers: exact, and fast enough to add nothing noticeable to a conversion.
    std::uint64_t squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int difference = int{a[i]} - int{b[i]};
        squares += static_cast<std::uint32_t>(difference * difference);
    }
    if (squares == 0 || a.empty())
        return std::numeric_limits<double>::infinity();
    const double meanSquare = static_cast<double>(squares) / static_cast<double>(a.size());
    return 10 * std::log10(255.0 * 255.0 / meanSquare);
}

CompressedPicture compressPicture(const TextureEntry& entry, d3d::Format format) {
    CompressedPicture result;
    result.format = format;
    // The picture as painted is decoded beside the conversion, which takes far longer, so the
    // distance between the two adds little to the conversion's time.
    std::future<std::vector<std::uint8_t>> painted = std::async(std::launch::async, paintedPixels, std::cref(entry));
    d3d::Texture* converted = convertedTexture(entry, nullptr, format);
    if (!converted)
        return result;
    try {
        result.dds = d3dx::writeDds(*converted);
        result.psnr = peakSignalToNoise(topLevelPixels(converted), painted.get());
    } catch (const std::bad_alloc&) {
        result.dds.clear();
    }
    converted->release();
    return result;
}

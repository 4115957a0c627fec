#include "editor/compressed_picture.h"

#include "editor/picture/keyed_texture.h"
#include "editor/texture_conversion.h"
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/pixel_codec.h"
#include "platform/d3dx/texture_creation.h"

#include <cmath>
#include <limits>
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

} // namespace

double peakSignalToNoise(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size())
        return 0;
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double difference = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        squares += difference * difference;
    }
    if (squares == 0 || a.empty())
        return std::numeric_limits<double>::infinity();
    const double meanSquare = squares / static_cast<double>(a.size());
    return 10 * std::log10(255.0 * 255.0 / meanSquare);
}

CompressedPicture compressPicture(const TextureEntry& entry, d3d::Format format) {
    CompressedPicture result;
    result.format = format;
    d3d::Texture* converted = convertedTexture(entry, nullptr, format);
    if (!converted)
        return result;
    d3d::Texture* painted = paintedTexture(entry);
    try {
        result.dds = d3dx::writeDds(*converted);
        result.psnr = peakSignalToNoise(topLevelPixels(converted), topLevelPixels(painted));
    } catch (const std::bad_alloc&) {
        result.dds.clear();
    }
    converted->release();
    if (painted)
        painted->release();
    return result;
}

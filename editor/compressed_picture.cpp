#include "editor/compressed_picture.h"

#include "editor/picture/keyed_texture.h"
#include "editor/texture_conversion.h"
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/pixel_codec.h"
#include "platform/d3dx/texture_creation.h"

#include <cmath>
#include <future>
#include <memory>
#include <optional>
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

// Releases a texture when it goes out of scope.
struct TextureRelease {
    void operator()(d3d::Texture* texture) const { texture->release(); }
};
using HeldTexture = std::unique_ptr<d3d::Texture, TextureRelease>;

// The picture as painted is decoded on a thread of its own while the conversion runs: the
// conversion's decoding and filtering leave cores idle that the second decoding can use.
CompressedPicture compressPicture(const TextureEntry& entry, d3d::Format format) {
    CompressedPicture result;
    result.format = format;
    std::future<d3d::Texture*> decoding = std::async(std::launch::async, [&entry] { return paintedTexture(entry); });
    std::optional<HeldTexture> converted;
    try {
        converted.emplace(convertedTexture(entry, nullptr, format));
    } catch (...) {
        const HeldTexture discarded(decoding.get());
        throw;
    }
    const HeldTexture painted(decoding.get());
    if (!*converted)
        return result;
    try {
        result.dds = d3dx::writeDds(**converted);
        result.psnr = peakSignalToNoise(topLevelPixels(converted->get()), topLevelPixels(painted.get()));
    } catch (const std::bad_alloc&) {
        result.dds.clear();
    }
    return result;
}

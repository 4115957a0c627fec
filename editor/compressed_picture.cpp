#include "editor/compressed_picture.h"

#include "editor/picture/keyed_texture.h"
#include "editor/texture_conversion.h"
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/pixel_codec.h"
#include "platform/d3dx/texture_creation.h"

#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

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
    return topLevelPixels(HeldTexture(paintedTexture(entry)).get());
}

// Squared differences are summed in whole numbers: exact, and fast enough to add nothing noticeable
// to a conversion.
double fromSquares(std::uint64_t squares, std::size_t values) {
    if (squares == 0 || values == 0)
        return std::numeric_limits<double>::infinity();
    const double meanSquare = static_cast<double>(squares) / static_cast<double>(values);
    return 10 * std::log10(255.0 * 255.0 / meanSquare);
}

// Against the picture as painted in a texture: its top level's bytes are read where the channels
// lie (little-endian pixels, as the decoders read them); other formats are decoded first.
double peakSignalToNoiseAgainst(std::span<const std::uint8_t> rgba, const d3d::Texture& painted) {
    const std::optional<std::array<int, 4>> at = d3dx::byteChannels(painted.format());
    if (!at)
        return ::peakSignalToNoise(rgba, topLevelPixels(&painted));
    const std::span<const std::uint8_t> bytes = painted.levelBytes(0);
    if (bytes.size() != rgba.size())
        return 0;
    std::uint64_t squares = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        for (int c = 0; c < 4; ++c) {
            const int stored = (*at)[c] < 0 ? 255 : bytes[i + static_cast<std::size_t>((*at)[c])];
            const int difference = int{rgba[i + static_cast<std::size_t>(c)]} - stored;
            squares += static_cast<std::uint32_t>(difference * difference);
        }
    return fromSquares(squares, rgba.size());
}

} // namespace

double peakSignalToNoise(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size())
        return 0;
    std::uint64_t squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int difference = int{a[i]} - int{b[i]};
        squares += static_cast<std::uint32_t>(difference * difference);
    }
    return fromSquares(squares, a.size());
}

CompressedPicture compressPicture(const TextureEntry& entry, d3d::Format format, const PaintedTexture& painted) {
    CompressedPicture result;
    result.format = format;
    const d3d::Texture* early = painted ? painted() : nullptr;
    HeldTexture converted(early ? convertedFromPainted(entry, *early, format) : nullptr);
    if (!converted)
        converted.reset(convertedTexture(entry, nullptr, format));
    if (!converted)
        return result;
    try {
        result.dds = d3dx::writeDds(*converted);
        const std::vector<std::uint8_t> top = topLevelPixels(converted.get());
        const d3d::Texture* given = painted ? painted() : nullptr;
        const bool sameSize = given && given->levelWidth(0) == converted->levelWidth(0) &&
                              given->levelHeight(0) == converted->levelHeight(0);
        converted.reset();
        result.psnr = sameSize ? peakSignalToNoiseAgainst(top, *given) : peakSignalToNoise(top, paintedPixels(entry));
    } catch (const std::bad_alloc&) {
        result.dds.clear();
    }
    return result;
}

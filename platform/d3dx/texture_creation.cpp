#include "platform/d3dx/texture_creation.h"
#include "platform/d3d/device.h"
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/image.h"
#include "platform/d3dx/image_info.h"
#include "platform/d3dx/mip_chain.h"
#include "platform/d3dx/parallel.h"
#include "platform/d3dx/pixel_codec.h"
#include "platform/d3dx/png_decoding.h"
#include "platform/win/file_system.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <thread>

namespace d3dx {
namespace {

bool isDefault(std::uint32_t value) {
    return value == 0 || value == D3DX_DEFAULT;
}

// A texture the device is to sample stays within the sides it can; scratch textures never reach it.
void fitToDevice(d3d::Device* device, d3d::Pool pool, std::uint32_t& width, std::uint32_t& height) {
    d3d::Caps caps;
    if (!device || pool == d3d::D3DPOOL_SCRATCH || d3d::failed(device->getDeviceCaps(&caps)))
        return;
    if (caps.maxTextureWidth != 0)
        width = std::min(width, caps.maxTextureWidth);
    if (caps.maxTextureHeight != 0)
        height = std::min(height, caps.maxTextureHeight);
}

// The picture's top level, and for a DDS file its stored levels in its own format. A DDS file's top
// level is decoded only when a level has to be made from it (decodeDdsTop).
struct Source {
    ImageInfo info;
    Image top;
    std::optional<DdsFile> dds;
};

void decodeDdsTop(Source& source) {
    if (source.dds && source.top.rgba.empty())
        source.top.rgba = decodeLevel(source.dds->format, source.dds->levels[0], source.dds->width, source.dds->height);
}

// Stored levels of the texture's format and size that cover every level: they are copied as they are.
bool storedLevelsSuffice(const Source& source, const d3d::Texture& texture) {
    return source.dds && source.dds->format == texture.format() && source.dds->width == texture.levelWidth(0) &&
           source.dds->height == texture.levelHeight(0) && source.dds->levels.size() >= texture.levelCount();
}

bool hasAlpha(d3d::Format format) {
    return format != d3d::D3DFMT_X8R8G8B8 && format != d3d::D3DFMT_R5G6B5 && format != d3d::D3DFMT_X1R5G5B5;
}

// The header's check goes over the whole file (a PNG's chunk CRCs): it is read once.
std::optional<Source> decodeSource(std::span<const std::uint8_t> file, const ImageInfo& info) {
    Source source{info, {}, {}};
    std::optional<Image> image;
    switch (info.imageFileFormat) {
    case D3DXIFF_BMP:
        image = decodeBmp(file);
        break;
    case D3DXIFF_PNG:
        image = decodePng(file);
        break;
    case D3DXIFF_JPG:
        image = decodeJpeg(file);
        break;
    case D3DXIFF_TGA:
        image = decodeTga(file);
        break;
    case D3DXIFF_DDS:
        source.dds = readDds(file);
        if (!source.dds)
            return std::nullopt;
        image = Image{source.dds->width, source.dds->height, {}, hasAlpha(source.dds->format)};
        break;
    }
    if (!image)
        return std::nullopt;
    source.top = std::move(*image);
    return source;
}

d3d::Format chooseFormat(d3d::Format asked, const Source& source) {
    if (asked == d3d::D3DFMT_UNKNOWN) {
        if (source.dds)
            return source.dds->format;
        return source.top.hasAlpha ? d3d::D3DFMT_A8R8G8B8 : d3d::D3DFMT_X8R8G8B8;
    }
    return asked == d3d::D3DFMT_R8G8B8 ? d3d::D3DFMT_X8R8G8B8 : asked;
}

void applyColourKey(Image& image, std::uint32_t key) {
    const std::uint8_t r = key >> 16 & 0xFF, g = key >> 8 & 0xFF, b = key & 0xFF, a = key >> 24 & 0xFF;
    for (std::size_t i = 0, end = std::size_t{image.width} * image.height * 4; i < end; i += 4)
        if (image.rgba[i] == r && image.rgba[i + 1] == g && image.rgba[i + 2] == b && image.rgba[i + 3] == a)
            std::memset(&image.rgba[i], 0, 4);
    image.hasAlpha = true;
}

// Fills the texture's levels: stored DDS levels of the same format and size are copied as they are;
// every other level is made from the picture and encoded. On more than one core the top level is
// encoded while the chain is built and encoded, so that the chain's serial stretches (allocations,
// the small levels) leave no core idle. With `arriving`, both take the top's rows as they are
// decoded, and the levels are left unfinished when the decoding fails.
void fillLevels(d3d::Texture& texture, const Source& source, const Image& top, std::uint32_t mipFilter,
                const ArrivingRows* arriving) {
    const d3d::Format format = texture.format();
    const bool sameSize = top.width == source.top.width && top.height == source.top.height;
    std::uint32_t stored = 0;
    if (source.dds && source.dds->format == format && sameSize)
        stored = static_cast<std::uint32_t>(source.dds->levels.size());
    std::vector<d3d::LockedRect> locks(texture.levelCount());
    std::vector<std::span<std::uint8_t>> levelBytes;
    for (std::uint32_t i = 0; i < texture.levelCount(); ++i) {
        texture.lockRect(i, &locks[i]);
        d3d::SurfaceDesc desc;
        texture.getLevelDesc(i, &desc);
        levelBytes.emplace_back(static_cast<std::uint8_t*>(locks[i].bits), desc.size);
        if (i < stored)
            std::memcpy(levelBytes[i].data(), source.dds->levels[i].data(), desc.size);
    }
    auto encodeTop = [&] { encodeLevel(format, top.rgba, top.width, top.height, levelBytes[0], arriving); };
    const bool topBeside = stored == 0 && usableCores() > 1;
    auto makeChain = [&] {
        // A DDS file that holds every level needs none made. Beside the top level's encoding the
        // chain takes half the cores: a fork and join over more threads than cores waits on time slices.
        const std::size_t chainThreads = topBeside ? std::max<std::size_t>(1, usableCores() / 2) : SIZE_MAX;
        std::vector<Image> chain;
        if (stored < texture.levelCount())
            chain = buildMipChain(top, texture.levelCount(),
                                  mipFilter != D3DX_DEFAULT && (mipFilter & D3DX_FILTER_KEEP_ALPHA_COVERAGE) != 0,
                                  arriving, chainThreads);
        const bool decoded = !arriving || arriving->waitFor(top.height);
        std::vector<LevelToEncode> toEncode;
        for (std::uint32_t i = std::max(1u, stored); decoded && i < texture.levelCount(); ++i)
            toEncode.push_back({chain[i - 1].rgba, chain[i - 1].width, chain[i - 1].height, levelBytes[i]});
        encodeLevels(format, toEncode);
    };
    if (topBeside) {
        runBeside(encodeTop, makeChain);
    } else {
        if (stored == 0)
            encodeTop();
        makeChain();
    }
    for (std::uint32_t i = 0; i < texture.levelCount(); ++i)
        texture.unlockRect(i);
}

// The texture of a decoded picture. Memory: the picture, its smaller levels as bytes, and the
// texture's levels; no level is held twice, and no more than a band of rows in floats. With
// `arriving`, the picture's rows are still being decoded; the texture is then left unfinished when
// the decoding fails.
d3d::HRESULT createFromSource(d3d::Device* device, Source& source, std::uint32_t width, std::uint32_t height,
                              std::uint32_t mipLevels, std::uint32_t usage, d3d::Format format,
                              d3d::Pool pool, std::uint32_t mipFilter, std::uint32_t colourKey,
                              ImageInfo* sourceInfo, const ArrivingRows* arriving, d3d::Texture** texture) {
    if (sourceInfo)
        *sourceInfo = source.info;
    const d3d::Format chosen = chooseFormat(format, source);
    if (!d3d::isTextureFormat(chosen))
        return d3d::D3DERR_INVALIDCALL;
    std::uint32_t w = isDefault(width) ? source.top.width : width;
    std::uint32_t h = isDefault(height) ? source.top.height : height;
    fitToDevice(device, pool, w, h);
    d3d::Texture* made = nullptr;
    const d3d::HRESULT created =
        d3d::Texture::create(w, h, isDefault(mipLevels) ? 0 : mipLevels, usage, chosen, pool, &made);
    if (d3d::failed(created))
        return created;
    try {
        const bool sameSize = w == source.top.width && h == source.top.height;
        // The colour key and resizing go over the whole picture at once.
        if (arriving && (colourKey != 0 || !sameSize) && !arriving->waitFor(source.top.height)) {
            *texture = made;
            return d3d::S_OK;
        }
        if (colourKey != 0 || !storedLevelsSuffice(source, *made))
            decodeDdsTop(source);
        if (colourKey != 0) {
            applyColourKey(source.top, colourKey);
            source.dds.reset(); // stored levels would miss the key
        }
        if (sameSize) {
            fillLevels(*made, source, source.top, mipFilter, arriving);
        } else {
            const Image resized = resizeImage(source.top, w, h);
            fillLevels(*made, source, resized, mipFilter, nullptr);
        }
    } catch (const std::bad_alloc&) {
        made->release();
        throw;
    }
    *texture = made;
    return d3d::S_OK;
}

// The texture of a PNG whose rows are decoded on a thread of their own while the levels are made
// from those already in: on more than one core the decoding then leaves no core idle.
d3d::HRESULT createWhileDecodingPng(d3d::Device* device, std::span<const std::uint8_t> file,
                                    const ImageInfo& info, const std::function<void()>& releaseFile,
                                    std::uint32_t width, std::uint32_t height, std::uint32_t mipLevels,
                                    std::uint32_t usage, d3d::Format format, d3d::Pool pool,
                                    std::uint32_t mipFilter, std::uint32_t colourKey, ImageInfo* sourceInfo,
                                    d3d::Texture** texture) {
    PngDecoding decoding(file);
    if (!decoding.header())
        return d3d::D3DXERR_INVALIDDATA;
    // Declared before the decoding thread, which writes into the picture until it is joined. RGBA
    // read in one piece is inflated in its bytes, a byte more per row (roomToDecodeIn): what is made
    // from the picture reads its width * height pixels only.
    Source source{info, *decoding.header(), {}};
    source.top.rgba.resize(decoding.roomToDecodeIn());
    const std::span<std::uint8_t> rows = source.top.rgba;
    ArrivingRows arriving;
    bool decoded = false;
    d3d::Texture* made = nullptr;
    d3d::HRESULT result = d3d::E_FAIL;
    try {
        std::jthread decoder([&] {
            decoded = decoding.decodeRows(rows, [&](std::uint32_t finished) { arriving.arrived(finished); });
            if (!decoded)
                arriving.failed();
            releaseFile(); // nothing reads it any more
        });
        result = createFromSource(device, source, width, height, mipLevels, usage, format, pool, mipFilter,
                                  colourKey, sourceInfo, &arriving, &made);
    } catch (...) { // the decoder has been joined
        if (made)
            made->release();
        throw;
    }
    if (!decoded) {
        if (made)
            made->release();
        return d3d::D3DXERR_INVALIDDATA;
    }
    *texture = made;
    return result;
}

// The texture of a picture file's bytes, which are given up once the picture is decoded (a DDS
// source's stored levels are views into them, a PNG decoded while used reads them to the end).
d3d::HRESULT createFromFile(d3d::Device* device, std::span<const std::uint8_t> file,
                            const std::function<void()>& releaseFile, std::uint32_t width,
                            std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage,
                            d3d::Format format, d3d::Pool pool, std::uint32_t mipFilter,
                            std::uint32_t colourKey, ImageInfo* sourceInfo, d3d::Texture** texture) {
    const std::optional<ImageInfo> info = readImageInfo(file);
    if (!info)
        return d3d::D3DXERR_INVALIDDATA;
    // On one core the rows are decoded first: nothing could use them meanwhile.
    if (info->imageFileFormat == D3DXIFF_PNG && usableCores() > 1)
        return createWhileDecodingPng(device, file, *info, releaseFile, width, height, mipLevels, usage,
                                      format, pool, mipFilter, colourKey, sourceInfo, texture);
    std::optional<Source> source = decodeSource(file, *info);
    if (!source)
        return d3d::D3DXERR_INVALIDDATA;
    if (!source->dds)
        releaseFile();
    return createFromSource(device, *source, width, height, mipLevels, usage, format, pool, mipFilter,
                            colourKey, sourceInfo, nullptr, texture);
}

} // namespace

d3d::HRESULT createTexture(d3d::Device* device, std::uint32_t width, std::uint32_t height,
                           std::uint32_t mipLevels, std::uint32_t usage, d3d::Format format, d3d::Pool pool,
                           d3d::Texture** texture) {
    if (!texture)
        return d3d::D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == D3DX_DEFAULT)
        width = 256;
    if (height == D3DX_DEFAULT)
        height = 256;
    fitToDevice(device, pool, width, height);
    if (format == d3d::D3DFMT_UNKNOWN)
        format = d3d::D3DFMT_A8R8G8B8;
    return d3d::Texture::create(width, height, isDefault(mipLevels) ? 0 : mipLevels, usage, format, pool,
                                texture);
}

d3d::HRESULT createTextureFromFileInMemoryEx(d3d::Device* device, std::span<const std::uint8_t> file,
                                             std::uint32_t width, std::uint32_t height,
                                             std::uint32_t mipLevels, std::uint32_t usage, d3d::Format format,
                                             d3d::Pool pool, std::uint32_t, std::uint32_t mipFilter,
                                             std::uint32_t colourKey, ImageInfo* sourceInfo, void*,
                                             d3d::Texture** texture) {
    if (!texture)
        return d3d::D3DERR_INVALIDCALL;
    *texture = nullptr;
    try {
        return createFromFile(
            device, file, [] {}, width, height, mipLevels, usage, format, pool, mipFilter, colourKey,
            sourceInfo, texture);
    } catch (const std::bad_alloc&) {
        return d3d::E_OUTOFMEMORY;
    }
}

d3d::HRESULT createTextureFromFileBytesEx(d3d::Device* device, win::Bytes file, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage,
                                          d3d::Format format, d3d::Pool pool, std::uint32_t mipFilter,
                                          std::uint32_t colourKey, ImageInfo* sourceInfo,
                                          d3d::Texture** texture) {
    if (!texture)
        return d3d::D3DERR_INVALIDCALL;
    *texture = nullptr;
    try {
        return createFromFile(
            device, file, [&] { win::Bytes().swap(file); }, width, height, mipLevels, usage, format, pool,
            mipFilter, colourKey, sourceInfo, texture);
    } catch (const std::bad_alloc&) {
        return d3d::E_OUTOFMEMORY;
    }
}

d3d::HRESULT createTextureFromFileEx(d3d::Device* device, std::string_view path, std::uint32_t width,
                                     std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage,
                                     d3d::Format format, d3d::Pool pool, std::uint32_t,
                                     std::uint32_t mipFilter, std::uint32_t colourKey, ImageInfo* sourceInfo,
                                     void*, d3d::Texture** texture) {
    if (!texture)
        return d3d::D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::optional<win::Bytes> file;
    try {
        file = win::readFile(path, kMostPictureFileBytes);
    } catch (const std::bad_alloc&) {
        return d3d::E_OUTOFMEMORY;
    }
    if (!file)
        return d3d::D3DERR_NOTFOUND;
    return createTextureFromFileBytesEx(device, std::move(*file), width, height, mipLevels, usage, format,
                                        pool, mipFilter, colourKey, sourceInfo, texture);
}

d3d::HRESULT createTextureFromFile(d3d::Device* device, std::string_view path, d3d::Texture** texture) {
    return createTextureFromFileEx(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                   d3d::D3DFMT_UNKNOWN, d3d::D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                   nullptr, nullptr, texture);
}

} // namespace d3dx

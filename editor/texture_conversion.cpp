/*
 * Turns a texture entry's picture into a mipmapped scratch-pool texture and, through
 * convertPicture, into a DDS file. convertedWithResult is the shared path: it reads the file,
 * refuses oversized pictures, then takes either the colour-key or the library route.
 * convertedFromPainted avoids that path and encodes the levels of an existing texture, provided
 * holdsTheConversionsChain accepts them. Scratch-pool textures are not bound by the device's
 * format limits, which suits textures that are only locked, encoded and saved.
 */
#include "editor/texture_conversion.h"
#include "editor/model/path_helpers.h"
#include "editor/model/texture_table.h"
#include "editor/picture/keyed_texture.h"
#include "platform/base/ascii_case.h"
#include "platform/d3d/format_info.h"
#include "platform/d3dx/image.h"
#include "platform/d3dx/image_info.h"
#include "platform/d3dx/pixel_codec.h"
#include "platform/d3dx/save_texture.h"
#include "platform/d3dx/texture_creation.h"
#include "platform/win/file_system.h"

#include <new>
#include <vector>

namespace {

// Has no destructor, so whoever takes the texture out must release it. The default result is a
// failure, and texture stays null unless a creation call fills it in.
struct MadeTexture {
    d3d::Texture* texture = nullptr;
    d3d::HRESULT result = d3d::E_FAIL;
    bool tooLarge = false; // refused from the header
};

MadeTexture keyedTexture(const TextureEntry& entry, d3d::Device* device, d3d::Format format) {
    MadeTexture made;
    made.result = createColourKeyedTexture(*entry.file, entry.transColour, device, format, d3d::D3DPOOL_SCRATCH,
                                           &made.texture);
    return made;
}

MadeTexture libraryTexture(const TextureEntry& entry, win::Bytes file, d3d::Device* device,
                           d3d::Format format) {
    // Cut-out textures keep their alpha-test coverage in every level.
    const std::uint32_t mipFilter = entry.transparency == 1
                                        ? d3dx::D3DX_FILTER_BOX | d3dx::D3DX_FILTER_KEEP_ALPHA_COVERAGE
                                        : d3dx::D3DX_DEFAULT;
    MadeTexture made;
    // The three defaults leave width, height and level count to the library, which builds a chain
    // down to 1x1. The 0 after mipFilter turns its own colour key off.
    made.result = d3dx::createTextureFromFileBytesEx(
        device, std::move(file), d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT, 0, format,
        d3d::D3DPOOL_SCRATCH, mipFilter, 0, nullptr, &made.texture);
    return made;
}

// Read from the header alone; a picture whose header cannot be read is left to the decoders.
bool tooLargeToConvert(std::span<const std::uint8_t> picture) {
    d3dx::ImageInfo info;
    // The limit itself still passes: 8192x16 is converted, 8193x16 is refused. One long side is
    // enough.
    return d3d::succeeded(d3dx::getImageInfoFromFileInMemory(picture, &info)) &&
           (info.width > kMaxConversionSide || info.height > kMaxConversionSide);
}

// A transparent entry's BMP through the colour key, anything else through the picture decoders; the
// picture's file is read once for both its header and its pixels.
MadeTexture convertedWithResult(const TextureEntry& entry, d3d::Device* device, d3d::Format format) {
    // entry.file is dereferenced unchecked, so callers must have ruled out an entry without a
    // file.
    std::optional<win::Bytes> file = win::readFile(*entry.file, d3dx::kMostPictureFileBytes);
    if (!file)
        return {nullptr, d3d::D3DERR_NOTFOUND};
    if (tooLargeToConvert(*file))
        return {nullptr, d3d::D3DERR_INVALIDCALL, true};
    if (usesColourKey(entry)) {
        // keyedTexture works from the path and not from these bytes, so they are freed before it
        // allocates its own.
        file.reset();
        return keyedTexture(entry, device, format);
    }
    return libraryTexture(entry, std::move(*file), device, format);
}

// The cases where the preview's texture holds what libraryTexture decodes and builds: a picture
// decoded into 8-bit levels (a DDS file keeps its own levels), at its size, the chain made by the
// plain filter (a cut-out's keeps coverage), without a colour key.
bool holdsTheConversionsChain(const TextureEntry& entry, const d3d::Texture& painted) {
    if (!entry.file || usesColourKey(entry) || entry.transparency == 1)
        return false;
    if (painted.format() != d3d::D3DFMT_X8R8G8B8 && painted.format() != d3d::D3DFMT_A8R8G8B8)
        return false;
    d3dx::ImageInfo info;
    // Compares the header on disk with level 0 of the painted texture: a 200x100 picture painted
    // as 256x128 fails here and has to be converted from its file.
    return d3d::succeeded(d3dx::getImageInfoFromFile(*entry.file, &info)) &&
           info.imageFileFormat != d3dx::D3DXIFF_DDS && info.width <= kMaxConversionSide &&
           info.height <= kMaxConversionSide && info.width == painted.levelWidth(0) &&
           info.height == painted.levelHeight(0);
}

} // namespace

d3d::Format textureFormatFromText(std::optional<std::string_view> text) {
    // Only table rows marked bodyFileFormat can match, so the name of any other format falls
    // through to the default, just like a misspelt one.
    if (text)
        for (const d3d::FormatInfo& info : d3d::formatTable())
            if (info.bodyFileFormat && equalsIgnoringCase(*text, info.name))
                return info.format;
    return d3d::D3DFMT_A8R8G8B8;
}

d3d::Texture* convertedTexture(const TextureEntry& entry, d3d::Device* device, d3d::Format format) {
    if (!entry.file)
        return nullptr;
    return convertedWithResult(entry, device, format).texture;
}

d3d::Texture* convertedFromPainted(const TextureEntry& entry, const d3d::Texture& painted, d3d::Format format) {
    if (!holdsTheConversionsChain(entry, painted))
        return nullptr;
    d3d::Texture* made = nullptr;
    // Zero levels asks for the full chain, so a 256x256 texture gets nine levels, 256 down to 1.
    if (d3d::failed(d3dx::createTexture(nullptr, painted.levelWidth(0), painted.levelHeight(0), 0, 0, format,
                                        d3d::D3DPOOL_SCRATCH, &made)))
        return nullptr;
    // Levels are paired by index below, so a painted texture with a shorter chain cannot serve as
    // the source.
    if (made->levelCount() != painted.levelCount()) {
        made->release();
        return nullptr;
    }
    try {
        // Owns the decoded texels until encodeLevels has run. When the outer vector grows, the
        // inner vectors are moved and their buffers stay put, so views of earlier levels remain
        // valid.
        std::vector<std::vector<std::uint8_t>> rgba;
        std::vector<d3dx::LevelToEncode> levels;
        for (std::uint32_t i = 0; i < made->levelCount(); ++i) {
            const std::uint32_t width = painted.levelWidth(i), height = painted.levelHeight(i);
            rgba.push_back(d3dx::decodeLevel(painted.format(), painted.levelBytes(i), width, height));
            d3d::LockedRect lock;
            made->lockRect(i, &lock);
            d3d::SurfaceDesc desc;
            made->getLevelDesc(i, &desc);
            levels.push_back({rgba.back(), width, height, {static_cast<std::uint8_t*>(lock.bits), desc.size}});
        }
        // Encodes all levels in one call, which is why every level stays locked until it returns.
        d3dx::encodeLevels(format, levels);
        for (std::uint32_t i = 0; i < made->levelCount(); ++i)
            made->unlockRect(i);
    } catch (const std::bad_alloc&) {
        made->release();
        return nullptr;
    }
    return made;
}

ConversionResult convertPicture(const TextureEntry& entry, d3d::Device* device, std::string_view target,
                                std::optional<std::string_view> format) {
    if (!entry.file)
        return ConversionResult::unreadablePicture;
    const MadeTexture made = convertedWithResult(entry, device, textureFormatFromText(format));
    if (made.tooLarge)
        return ConversionResult::pictureTooLarge;
    // Running out of memory is reported separately; every other failure, a file that could not be
    // read included, counts as an unreadable picture.
    if (!made.texture)
        return made.result == d3d::E_OUTOFMEMORY ? ConversionResult::outOfMemory
                                                 : ConversionResult::unreadablePicture;
    const d3d::HRESULT saved = d3dx::saveTextureToFile(target, d3dx::D3DXIFF_DDS, made.texture, nullptr);
    // Released before the result is looked at, so that each return below leaves no reference
    // behind.
    made.texture->release();
    if (saved == d3d::E_OUTOFMEMORY)
        return ConversionResult::outOfMemory;
    return saved == d3d::S_OK ? ConversionResult::converted : ConversionResult::writeFailed;
}

bool convertTexture(const TextureEntry& entry, d3d::Device* device, std::string_view directory,
                    std::optional<std::string_view> format) {
    return convertPicture(entry, device, ddsFileName(directory, entry.id), format) ==
           ConversionResult::converted;
}

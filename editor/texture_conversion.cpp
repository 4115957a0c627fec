#include "editor/texture_conversion.h"
#include "editor/model/path_helpers.h"
#include "editor/model/texture_table.h"
#include "editor/picture/keyed_texture.h"
#include "platform/base/ascii_case.h"
#include "platform/d3d/format_info.h"
#include "platform/d3dx/save_texture.h"
#include "platform/d3dx/texture_creation.h"

namespace {

d3d::Texture* keyedTexture(const TextureEntry& entry, d3d::Device* device, d3d::Format format) {
    return createColourKeyedTexture(*entry.file, entry.transColour, device, format, d3d::D3DPOOL_SCRATCH);
}

d3d::Texture* libraryTexture(const TextureEntry& entry, d3d::Device* device, d3d::Format format) {
    // Cut-out textures keep their alpha-test coverage in every level.
    const std::uint32_t mipFilter = entry.transparency == 1
                                        ? d3dx::D3DX_FILTER_BOX | d3dx::D3DX_FILTER_KEEP_ALPHA_COVERAGE
                                        : d3dx::D3DX_DEFAULT;
    d3d::Texture* texture = nullptr;
    d3dx::createTextureFromFileEx(device, *entry.file, d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT,
                                  d3dx::D3DX_DEFAULT, 0, format, d3d::D3DPOOL_SCRATCH, d3dx::D3DX_DEFAULT,
                                  mipFilter, 0, nullptr, nullptr, &texture);
    return texture;
}

} // namespace

d3d::Format textureFormatFromText(std::optional<std::string_view> text) {
    if (text)
        for (const d3d::FormatInfo& info : d3d::formatTable())
            if (info.bodyFileFormat && equalsIgnoringCase(*text, info.name))
                return info.format;
    return d3d::D3DFMT_A8R8G8B8;
}

d3d::Texture* convertedTexture(const TextureEntry& entry, d3d::Device* device, d3d::Format format) {
    if (!entry.file)
        return nullptr;
    return usesColourKey(entry) ? keyedTexture(entry, device, format) : libraryTexture(entry, device, format);
}

ConversionResult convertPicture(const TextureEntry& entry, d3d::Device* device, std::string_view target,
                                std::optional<std::string_view> format) {
    d3d::Texture* texture = convertedTexture(entry, device, textureFormatFromText(format));
    if (!texture)
        return ConversionResult::unreadablePicture;
    const d3d::HRESULT saved = d3dx::saveTextureToFile(target, d3dx::D3DXIFF_DDS, texture, nullptr);
    texture->release();
    return saved == d3d::S_OK ? ConversionResult::converted : ConversionResult::writeFailed;
}

bool convertTexture(const TextureEntry& entry, d3d::Device* device, std::string_view directory,
                    std::optional<std::string_view> format) {
    return convertPicture(entry, device, ddsFileName(directory, entry.id), format) ==
           ConversionResult::converted;
}

/*
 * Builds a texture from a BMP whose key colour becomes transparent. The picture is read with
 * alpha, keyed, and then sampled by fillFromPicture while the new texture is filled, so it has to
 * live until fillTexture returns.
 */
#include "editor/picture/keyed_texture.h"

#include "editor/model/path_helpers.h"
#include "platform/base/ascii_case.h"
#include "editor/picture/bmp_reader.h"
#include "editor/picture/fill_from_picture.h"
#include "platform/d3dx/fill_texture.h"
#include "platform/d3dx/texture_creation.h"

// Any transparency other than 0 counts, blended as well as alpha-tested.
bool usesColourKey(const TextureEntry& entry) {
    return entry.file && entry.transparency != 0 && equalsIgnoringCase(extensionOf(*entry.file), "bmp");
}

d3d::HRESULT createColourKeyedTexture(std::string_view path, std::uint32_t keyColour, d3d::Device* device,
                                      d3d::Format format, d3d::Pool pool, d3d::Texture** texture) {
    *texture = nullptr;
    Picture picture;
    // kBmpTopDown is left out because fillFromPicture takes row 0 as the bottom row; both it and
    // applyColourKey need the 32-bit pixels.
    if (!readBmp(path, kBmpAnySize | kBmp32Bit, &picture))
        return d3d::E_FAIL;
    // 0xFF8000 splits into 255, 128 and 0.
    applyColourKey(picture, keyColour >> 16 & 0xFF, keyColour >> 8 & 0xFF, keyColour & 0xFF);
    d3d::Texture* made = nullptr;
    const d3d::HRESULT created = d3dx::createTexture(device, static_cast<std::uint32_t>(picture.width),
                                                     static_cast<std::uint32_t>(picture.height),
                                                     d3dx::D3DX_DEFAULT, 0, format, pool, &made);
    if (d3d::failed(created))
        return created;
    const d3d::HRESULT filled = d3dx::fillTexture(made, fillFromPicture, &picture);
    if (d3d::failed(filled)) {
        // The texture belongs to this function until it is handed over, so a failed fill must
        // release it.
        made->release();
        return filled;
    }
    *texture = made;
    return d3d::S_OK;
}

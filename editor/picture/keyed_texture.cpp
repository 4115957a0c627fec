#include "editor/picture/keyed_texture.h"

#include "editor/model/path_helpers.h"
#include "platform/base/ascii_case.h"
#include "editor/picture/bmp_reader.h"
#include "editor/picture/fill_from_picture.h"
#include "platform/d3dx/fill_texture.h"
#include "platform/d3dx/texture_creation.h"

bool usesColourKey(const TextureEntry& entry) {
    return entry.file && entry.transparency != 0 && equalsIgnoringCase(extensionOf(*entry.file), "bmp");
}

d3d::Texture* createColourKeyedTexture(std::string_view path, std::uint32_t keyColour, d3d::Device* device,
                                       d3d::Format format, d3d::Pool pool) {
    Picture picture;
    if (!readBmp(path, kBmpAnySize | kBmp32Bit, &picture))
        return nullptr;
    applyColourKey(picture, keyColour >> 16 & 0xFF, keyColour >> 8 & 0xFF, keyColour & 0xFF);
    d3d::Texture* texture = nullptr;
    if (d3d::failed(d3dx::createTexture(device, static_cast<std::uint32_t>(picture.width),
                                        static_cast<std::uint32_t>(picture.height), d3dx::D3DX_DEFAULT, 0,
                                        format, pool, &texture)))
        return nullptr;
    if (d3d::failed(d3dx::fillTexture(texture, fillFromPicture, &picture))) {
        texture->release();
        return nullptr;
    }
    return texture;
}

#include "editor/render/texture_cache.h"

#include "platform/base/ascii_case.h"
#include "editor/picture/keyed_texture.h"
#include "editor/render/preview_mesh.h"
#include "platform/d3dx/texture_creation.h"

bool TextureCache::acquire(const TextureEntry& entry, d3d::Device* device, PreviewBatch* batch) {
    if (!entry.file)
        return false;
    const Entry* cached = nullptr;
    for (const Entry& candidate : entries_)
        if (equalsIgnoringCase(candidate.fileName, *entry.file)) {
            cached = &candidate;
            break;
        }
    if (!cached) {
        const std::size_t index = entries_.append(Entry{*entry.file, nullptr});
        entries_[index].texture = load(entry, device);
        cached = &entries_[index];
    }
    if (batch)
        handOver(*cached, entry, *batch);
    return cached->texture != nullptr;
}

d3d::Texture* TextureCache::load(const TextureEntry& entry, d3d::Device* device) const {
    if (const std::vector<std::uint8_t>* dds = substitute_ ? substitute_(entry) : nullptr) {
        d3d::Texture* texture = nullptr;
        if (d3d::failed(d3dx::createTextureFromFileInMemoryEx(
                device, *dds, d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT, 0, d3d::D3DFMT_UNKNOWN,
                d3d::D3DPOOL_MANAGED, d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT, 0, nullptr, nullptr, &texture)))
            return nullptr;
        return texture;
    }
    d3d::Texture* texture = nullptr;
    const d3d::HRESULT made =
        usesColourKey(entry) ? createColourKeyedTexture(*entry.file, entry.transColour, device, d3d::D3DFMT_UNKNOWN,
                                                        d3d::D3DPOOL_MANAGED, &texture)
                             : d3dx::createTextureFromFile(device, *entry.file, &texture);
    return d3d::succeeded(made) ? texture : nullptr;
}

void TextureCache::handOver(const Entry& cached, const TextureEntry& entry, PreviewBatch& batch) {
    if (batch.texture)
        batch.texture->release();
    batch.texture = cached.texture;
    if (batch.texture)
        batch.texture->addRef();
    batch.minFilter = static_cast<std::uint32_t>(entry.minFilter);
    batch.magFilter = static_cast<std::uint32_t>(entry.magFilter);
    batch.mipFilter = static_cast<std::uint32_t>(entry.mipFilter);
    batch.transparency = entry.transparency;
}

void TextureCache::clear() {
    for (Entry& entry : entries_)
        if (entry.texture)
            entry.texture->release();
    entries_.clear();
}

std::vector<std::string> TextureCache::fileNames() const {
    std::vector<std::string> names;
    for (const Entry& entry : entries_)
        names.push_back(entry.fileName);
    return names;
}

TextureCache& textureCache() {
    static TextureCache cache;
    return cache;
}

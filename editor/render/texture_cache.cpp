/*
 * Loads preview textures once per file name and shares them with mesh batches by reference
 * counting. A request enters through acquire, which searches the entries and otherwise appends one
 * and fills it from either the substitute's bytes or the file itself. Entries loaded from the file
 * while a substitute callback was set are marked, and takeSubstitutes later swaps those for which
 * the callback now has bytes.
 */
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
        if (equalsIgnoringCase(*candidate.shown.file, *entry.file)) {
            cached = &candidate;
            break;
        }
    if (!cached) {
        // Appended before loading, so a failed load stays on record with a null texture and a
        // later request for that name returns false without trying again.
        const std::size_t index = entries_.append(Entry{entry, nullptr});
        entries_[index].texture = load(entry, device, &entries_[index].asItIs);
        cached = &entries_[index];
        if (cached->asItIs && cached->texture && loadedAsItIs_)
            loadedAsItIs_(entry, *cached->texture);
    }
    if (batch)
        handOver(*cached, entry, *batch);
    return cached->texture != nullptr;
}

d3d::Texture* TextureCache::loadSubstitute(const std::vector<std::uint8_t>& dds, d3d::Device* device) const {
    d3d::Texture* texture = nullptr;
    if (d3d::failed(d3dx::createTextureFromFileInMemoryEx(device, dds, d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT,
                                                          d3dx::D3DX_DEFAULT, 0, d3d::D3DFMT_UNKNOWN,
                                                          d3d::D3DPOOL_MANAGED, d3dx::D3DX_DEFAULT,
                                                          d3dx::D3DX_DEFAULT, 0, nullptr, nullptr, &texture)))
        return nullptr;
    return texture;
}

d3d::Texture* TextureCache::load(const TextureEntry& entry, d3d::Device* device, bool* asItIs) const {
    // Substitute bytes that fail to load give no texture rather than the plain file, and asItIs
    // stays false, so takeSubstitutes skips the entry.
    if (const std::vector<std::uint8_t>* dds = substitute_ ? substitute_(entry) : nullptr)
        return loadSubstitute(*dds, device);
    *asItIs = static_cast<bool>(substitute_);
    d3d::Texture* texture = nullptr;
    const d3d::HRESULT made =
        usesColourKey(entry) ? createColourKeyedTexture(*entry.file, entry.transColour, device, d3d::D3DFMT_UNKNOWN,
                                                        d3d::D3DPOOL_MANAGED, &texture)
                             : d3dx::createTextureFromFile(device, *entry.file, &texture);
    return d3d::succeeded(made) ? texture : nullptr;
}

bool TextureCache::takeSubstitutes(d3d::Device* device, const HandOver& handOver) {
    if (!substitute_)
        return true;
    // Collecting first and loading afterwards means the early return leaves all entries untouched.
    // The callback's byte pointers must therefore stay valid across its later calls.
    std::vector<std::pair<Entry*, const std::vector<std::uint8_t>*>> ready;
    for (Entry& entry : entries_)
        if (entry.asItIs)
            if (const std::vector<std::uint8_t>* dds = substitute_(entry.shown)) {
                if (!entry.texture)
                    return false;
                ready.emplace_back(&entry, dds);
            }
    for (const auto& [entry, dds] : ready) {
        d3d::Texture* now = loadSubstitute(*dds, device);
        // Calls the parameter, which hides the static member of the same name.
        handOver(*entry->texture, now);
        entry->texture->release();
        entry->texture = now;
        entry->asItIs = false;
    }
    return true;
}

void TextureCache::handOver(const Entry& cached, const TextureEntry& entry, PreviewBatch& batch) {
    // Releasing first is harmless when the batch already holds this texture, because the cache's
    // own reference keeps it alive until addRef.
    if (batch.texture)
        batch.texture->release();
    batch.texture = cached.texture;
    if (batch.texture)
        batch.texture->addRef();
    // Filters come from the request, not the cached entry, so two entries naming one file share a
    // texture but keep their own filters.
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
        names.push_back(*entry.shown.file);
    return names;
}

TextureCache& textureCache() {
    static TextureCache cache;
    return cache;
}

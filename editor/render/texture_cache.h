#pragma once
#include "editor/model/growable_array.h"
#include "editor/model/texture_entry.h"
#include "platform/d3d/device.h"
#include "platform/d3d/texture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PreviewBatch;

// The preview's loaded textures by file name, in load order. A file is loaded once per rebuild:
// a name asked for again (ASCII case folded, otherwise as given) finds the first load, also when it
// failed.
class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache() { clear(); }
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Finds or loads entry.file; with a batch, hands it the texture (adding a reference), the entry's
    // filters and its transparency. True when a texture is available; false at once without a file,
    // and then the batch is not touched.
    bool acquire(const TextureEntry& entry, d3d::Device* device, PreviewBatch* batch);
    // Releases every texture and forgets every name.
    void clear();
    // Where the preview shows a file as something else (a picture as the install would convert it):
    // the DDS file's bytes loaded in place of entry.file, or none for the file itself.
    using Substitute = std::function<const std::vector<std::uint8_t>*(const TextureEntry& entry)>;
    void setSubstitute(Substitute substitute) { substitute_ = std::move(substitute); }

    std::size_t size() const { return entries_.size(); }
    // The names asked for, in load order (also those whose load failed).
    std::vector<std::string> fileNames() const;

private:
    struct Entry {
        std::string fileName;
        d3d::Texture* texture = nullptr; // one reference; none when the load failed
    };
    d3d::Texture* load(const TextureEntry& entry, d3d::Device* device) const;
    static void handOver(const Entry& cached, const TextureEntry& entry, PreviewBatch& batch);

    GrowableArray<Entry> entries_{20};
    Substitute substitute_;
};

// The one cache of the process; emptied when the program ends.
TextureCache& textureCache();

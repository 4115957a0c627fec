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
    // the DDS file's bytes loaded in place of entry.file, or none for the file itself. With a
    // substitute, loadedAsItIs hears of every texture loaded from the file itself.
    using Substitute = std::function<const std::vector<std::uint8_t>*(const TextureEntry& entry)>;
    using LoadedAsItIs = std::function<void(const TextureEntry& entry, d3d::Texture& texture)>;
    void setSubstitute(Substitute substitute, LoadedAsItIs loadedAsItIs = {}) {
        substitute_ = std::move(substitute);
        loadedAsItIs_ = std::move(loadedAsItIs);
    }
    // Loads again, from its substitute, each file that was loaded as it is and has a substitute now;
    // handOver(old, now) runs before the old texture is let go (now is none when the substitute
    // does not load). False, with nothing loaded, when such a file had failed to load as it is: the
    // batches without its texture cannot be told from others without one, so the caller rebuilds.
    using HandOver = std::function<void(const d3d::Texture& old, d3d::Texture* now)>;
    bool takeSubstitutes(d3d::Device* device, const HandOver& handOver);

    std::size_t size() const { return entries_.size(); }
    // The names asked for, in load order (also those whose load failed).
    std::vector<std::string> fileNames() const;

private:
    struct Entry {
        TextureEntry shown; // as first asked for
        d3d::Texture* texture = nullptr; // one reference; none when the load failed
        bool asItIs = false;             // loaded from the file while a substitute was set
    };
    d3d::Texture* load(const TextureEntry& entry, d3d::Device* device, bool* asItIs) const;
    d3d::Texture* loadSubstitute(const std::vector<std::uint8_t>& dds, d3d::Device* device) const;
    static void handOver(const Entry& cached, const TextureEntry& entry, PreviewBatch& batch);

    GrowableArray<Entry> entries_{20};
    Substitute substitute_;
    LoadedAsItIs loadedAsItIs_;
};

// The one cache of the process; emptied when the program ends.
TextureCache& textureCache();

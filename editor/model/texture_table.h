#pragma once
#include "editor/model/texture_entry.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class KeyedTextFile;

// The textures of the open model, addressed by index and looked up by number. Entries are only
// appended; indices stay valid until clear(). Lookups by number go through an index, so filling a
// table stays linear however many textures a model names; an entry's number is not changed in place.
class TextureTable {
public:
    void clear() {
        entries_.clear();
        firstById_.clear();
    }

    // The index of the first entry with this number, appending a new one (linear filters) if none.
    std::size_t findOrAdd(std::int32_t id);
    // The index of the first entry with entry's number, appending a copy of entry if none.
    std::size_t addCopy(const TextureEntry& entry);
    // Takes over the [TexturN] sections of a body file.
    void applyBodyFile(const KeyedTextFile& bodyFile);
    // The index of the first entry with this number, if any.
    std::optional<std::size_t> find(std::int32_t id) const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    TextureEntry& operator[](std::size_t index) { return entries_[index]; }
    const TextureEntry& operator[](std::size_t index) const { return entries_[index]; }
    std::vector<TextureEntry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<TextureEntry>::const_iterator end() const { return entries_.end(); }

private:
    std::size_t append(TextureEntry entry);

    std::vector<TextureEntry> entries_;
    std::unordered_map<std::int32_t, std::size_t> firstById_;
};

// The DDS file of a texture number in the model directory: "%s\%04d.dds".
std::string ddsFileName(std::string_view directory, std::int32_t id);

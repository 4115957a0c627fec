/*
 * Keeps a model's textures in a growing list, with an index from each number to the first entry
 * that has it, and merges a body file's sections into that list. Both adding methods look in the
 * index first and fall back to append, where list and index grow together. applyBodyFile finds or
 * creates the entry for a texture section and then runs the key rules on it, so a body file's
 * values replace those an earlier addCopy brought in.
 */
#include "editor/model/texture_table.h"

#include "editor/model/keyed_text_file.h"
#include "editor/model/text_numbers.h"
#include "platform/base/ascii_case.h"
#include "platform/base/leading_decimal.h"

#include <cstdio>

namespace {

// "linear" 2, "punkt" 1, and for the mip filter "ohne" 0; anything else leaves the field.
void applyFilter(std::int32_t& field, std::string_view value, bool knowsNone) {
    if (equalsIgnoringCase(value, "linear"))
        field = filterLinear;
    else if (equalsIgnoringCase(value, "punkt"))
        field = filterPoint;
    else if (knowsNone && equalsIgnoringCase(value, "ohne"))
        field = filterNone;
}

using BodyRule = void (*)(TextureEntry& entry, const std::string& value);

struct BodyKey {
    std::string_view key;
    BodyRule apply;
};

// In the order the keys are compared.
constexpr BodyKey bodyKeys[] = {
    {"MaxFilter", [](TextureEntry& e, const std::string& v) { applyFilter(e.magFilter, v, false); }},
    {"MinFilter", [](TextureEntry& e, const std::string& v) { applyFilter(e.minFilter, v, false); }},
    {"MipFilter", [](TextureEntry& e, const std::string& v) { applyFilter(e.mipFilter, v, true); }},
    {"transparent", [](TextureEntry& e, const std::string& v) { e.transparency = leadingDecimal(v); }},
    {"File", [](TextureEntry& e, const std::string& v) { e.file = v; }},
    {"TransFarbe",
     [](TextureEntry& e, const std::string& v) {
         if (const std::optional<std::uint32_t> colour = leadingHex(v))
             e.transColour = *colour;
     }},
    {"Edit",
     [](TextureEntry& e, const std::string& v) {
         // editable() tests the flag and not editName, so the two are set together.
         e.editName = v;
         e.flags |= TextureEntry::editableFlag;
     }},
};

constexpr std::string_view texturSection = "Textur";

} // namespace

std::optional<std::size_t> TextureTable::find(std::int32_t id) const {
    const auto found = firstById_.find(id);
    if (found == firstById_.end())
        return std::nullopt;
    return found->second;
}

std::size_t TextureTable::append(TextureEntry entry) {
    entries_.push_back(std::move(entry));
    // emplace does nothing for a number already present, which keeps the index on the first entry.
    // The number is read from the stored entry because the parameter has been moved from.
    firstById_.emplace(entries_.back().id, entries_.size() - 1);
    return entries_.size() - 1;
}

std::size_t TextureTable::findOrAdd(std::int32_t id) {
    if (const std::optional<std::size_t> found = find(id))
        return *found;
    // A blank entry has point filters, so linear is set here for min and mag; the mip filter stays
    // filterNone.
    TextureEntry entry;
    entry.id = id;
    entry.minFilter = filterLinear;
    entry.magFilter = filterLinear;
    return append(std::move(entry));
}

std::size_t TextureTable::addCopy(const TextureEntry& entry) {
    if (const std::optional<std::size_t> found = find(entry.id))
        return *found;
    return append(entry);
}

void TextureTable::applyBodyFile(const KeyedTextFile& bodyFile) {
    // An index and not a pointer, because findOrAdd can grow the vector and move its entries.
    std::optional<std::size_t> current;
    for (const KeyedTextFile::Item& item : bodyFile.items()) {
        if (item.isSection()) {
            current.reset();
            if (startsWithIgnoringCase(item.name, texturSection)) {
                // "Textur12" gives 12. With 0, current stays empty and the items up to the next
                // section are skipped.
                const std::int32_t id =
                    leadingDecimal(std::string_view(item.name).substr(texturSection.size()));
                if (id != 0)
                    current = findOrAdd(id);
            }
            continue;
        }
        if (!current)
            continue;
        for (const BodyKey& rule : bodyKeys) {
            if (equalsIgnoringCase(item.name, rule.key)) {
                rule.apply(entries_[*current], *item.value);
                break;
            }
        }
    }
}

std::string ddsFileName(std::string_view directory, std::int32_t id) {
    char number[16];
    // Four digits are a minimum: 7 gives "0007.dds", 12345 keeps all five. The buffer holds any
    // 32-bit number with its sign.
    std::snprintf(number, sizeof number, "%04d", static_cast<int>(id));
    return std::string(directory) + '\\' + number + ".dds";
}

/*
 * Fills a texture entry from a block of the form "Textur { key(value) ... }". parseTextureBlock
 * checks the frame and fetches items one at a time with nextItem, then looks each key up in
 * itemKeys and applies its rule at once. A failure therefore leaves the items before it applied.
 */
#include "editor/model/texture_entry.h"

#include "platform/base/ascii_case.h"
#include "platform/base/leading_decimal.h"

#include <cctype>

namespace {

void skipSpace(std::string_view text, std::size_t& position) {
    while (position < text.size() && isCSpace(text[position]))
        ++position;
}

bool isKeyChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

using ItemRule = void (*)(TextureEntry& entry, std::string_view value);

struct ItemKey {
    std::string_view key;
    ItemRule apply;
};

// Lets a key be accepted without effect, whereas a key absent from the table fails the whole
// block.
void ignoreItem(TextureEntry&, std::string_view) {}

// Odd values filter linearly; value / 2 gives the mip filter (1 point, 2 linear).
void applyMinFilter(TextureEntry& entry, std::string_view value) {
    // For example, 5 sets the minification filter to linear and, as 5 / 2 is 2, the mip filter to
    // linear too; 2 sets only the mip filter, to point.
    const std::int32_t m = leadingDecimal(value);
    if (m % 2 != 0)
        entry.minFilter = filterLinear;
    const std::int32_t mip = m / 2;
    if (mip == 1)
        entry.mipFilter = filterPoint;
    else if (mip == 2)
        entry.mipFilter = filterLinear;
}

// Rules run in the order of the block, so when both billboarding and opacity occur, the later one
// decides the transparency.
constexpr ItemKey itemKeys[] = {
    {"id", [](TextureEntry& e, std::string_view v) { e.id = leadingDecimal(v); }},
    {"name", [](TextureEntry& e, std::string_view v) { e.file = std::string(v) + ".dds"; }},
    {"automipmap", ignoreItem},
    {"billboarding", [](TextureEntry& e, std::string_view) { e.transparency = 1; }},
    {"repeat_s", ignoreItem},
    {"repeat_t", ignoreItem},
    {"magfilter",
     [](TextureEntry& e, std::string_view v) {
         if (leadingDecimal(v) != 0)
             e.magFilter = filterLinear;
     }},
    {"minfilter", applyMinFilter},
    {"opacity", [](TextureEntry& e, std::string_view) { e.transparency = 2; }},
};

} // namespace

// Moves position past the closing parenthesis only on success. The value ends at the first ")",
// and white space is dropped before it but not after it: "name( a )" gives "a ". Both views point
// into block.
std::optional<TextureBlockItem> nextItem(std::string_view block, std::size_t& position) {
    std::size_t p = position;
    skipSpace(block, p);
    if (p >= block.size())
        return std::nullopt;
    const std::size_t keyStart = p;
    while (p < block.size() && isKeyChar(block[p]))
        ++p;
    const std::string_view key = block.substr(keyStart, p - keyStart);
    skipSpace(block, p);
    if (p >= block.size() || block[p] != '(')
        return std::nullopt;
    ++p;
    skipSpace(block, p);
    const std::size_t close = block.find(')', p);
    if (close == std::string_view::npos)
        return std::nullopt;
    position = close + 1;
    return TextureBlockItem{key, block.substr(p, close - p)};
}

bool TextureEntry::parseTextureBlock(std::string_view block) {
    std::size_t p = 0;
    skipSpace(block, p);
    // The word is compared with its case, unlike the item keys.
    if (block.substr(p, 6) != "Textur")
        return false;
    p += 6;
    skipSpace(block, p);
    if (p >= block.size() || block[p] != '{')
        return false;
    ++p;
    for (;;) {
        skipSpace(block, p);
        // The end of the text closes the block as well as a brace does.
        if (p >= block.size() || block[p] == '}')
            return true;
        const std::optional<TextureBlockItem> item = nextItem(block, p);
        if (!item)
            return false;
        const ItemKey* rule = nullptr;
        for (const ItemKey& candidate : itemKeys)
            if (equalsIgnoringCase(candidate.key, item->key))
                rule = &candidate;
        if (!rule)
            return false;
        rule->apply(*this, item->value);
    }
}

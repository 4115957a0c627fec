/*
 * Finds a texture's block by its number, as a place or as a copy of its text, and turns the list
 * in memory back into its file form.
 */
#include "installer/texture_list_block.h"

#include <algorithm>

std::optional<TextureBlockPlace> FindTextureBlock(const TextureListText& list, int id) {
    const std::size_t key = list.FindKey(id);
    if (key == TextureListText::npos)
        return std::nullopt;
    const std::size_t start = list.FindTextureStartBefore(key);
    if (start == TextureListText::npos)
        return std::nullopt;
    // MatchingBrace gives the brace itself, so one is added for an exclusive end; for an unclosed
    // block it gives Size(), and the minimum keeps the end there.
    return TextureBlockPlace{start, std::min(list.MatchingBrace(start) + 1, list.Size())};
}

std::optional<std::string> TextureBlockOf(const TextureListText& list, int id) {
    const auto place = FindTextureBlock(list, id);
    if (!place)
        return std::nullopt;
    return list.Substr(place->start, place->end - place->start);
}

std::string TextureListFile(const TextureListText& list) {
    const std::string text = list.Str();
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

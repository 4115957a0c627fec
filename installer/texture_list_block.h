#pragma once
#include "installer/texture_list_text.h"

#include <cstddef>
#include <optional>
#include <string>

// A texture's block as the merge finds it: the "Textur{" before the number's first key, through the
// brace that closes it (the end of the list when none does).
struct TextureBlockPlace {
    std::size_t start;
    std::size_t end; // one past the block
};
std::optional<TextureBlockPlace> FindTextureBlock(const TextureListText& list, int id);
std::optional<std::string> TextureBlockOf(const TextureListText& list, int id);

// The list as its file holds it: each line feed written as carriage return and line feed.
std::string TextureListFile(const TextureListText& list);

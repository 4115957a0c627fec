/*
 * Turns command-line text into what the model code takes: absolute paths, pairs of number and
 * file, and the index of an editable texture.
 */
#include "editor/model_arguments.h"

#include "platform/win/native_path.h"

#include <charconv>
#include <filesystem>

std::string heldPathFromArgument(std::string_view argument) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(argument), error);
    return win::fromNative(error ? std::string(argument) : absolute.string());
}

std::optional<PictureArgument> parsePictureArgument(std::string_view text) {
    const std::size_t equals = text.find('=');
    // The first "=" splits the text, so "12=a=b.bmp" means texture 12 and file "a=b.bmp".
    if (equals == std::string_view::npos || equals + 1 == text.size())
        return std::nullopt;
    PictureArgument picture;
    const char* end = text.data() + equals;
    const auto [stop, error] = std::from_chars(text.data(), end, picture.id);
    // The number must fill everything before the "=": "12x=a.bmp" is refused.
    if (error != std::errc() || stop != end || equals == 0)
        return std::nullopt;
    picture.path = heldPathFromArgument(text.substr(equals + 1));
    return picture;
}

std::optional<std::size_t> editableTextureIndex(const ModelState& model, std::int32_t id) {
    // TextureTable::find gives just the first entry with a number, which need not be the editable
    // one, hence the scan.
    for (std::size_t i = 0; i < model.textures.size(); ++i)
        if (model.textures[i].id == id && model.textures[i].editable())
            return i;
    return std::nullopt;
}

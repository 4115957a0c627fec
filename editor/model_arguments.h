#pragma once
#include "editor/model_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A path from the command line as the programs hold it (Windows-style), made absolute first: opening
// a model makes its directory the current one, so a relative path would name another file afterwards.
std::string heldPathFromArgument(std::string_view argument);

// "--picture ID=FILE": a picture for the texture of that number.
struct PictureArgument {
    std::int32_t id = 0;
    std::string path; // held form
};
std::optional<PictureArgument> parsePictureArgument(std::string_view text);

// The index of the editable texture with the number, if the model has one.
std::optional<std::size_t> editableTextureIndex(const ModelState& model, std::int32_t id);

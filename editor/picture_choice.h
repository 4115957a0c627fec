#pragma once
#include "editor/model_state.h"

#include <cstdint>
#include <string_view>

// The largest side a picture of texture id may have: 1024 when the body file's section "Textur<id>"
// has the key "1024" (whatever its value), else 512.
std::uint32_t pictureSideLimit(const KeyedTextFile& bodyFile, std::int32_t id);

// A chosen picture for the texture at index: when its sides are powers of two within the limit it
// becomes the texture's file (pictureName shows its file name) and the preview is rebuilt; otherwise
// the form's message says why ("Falsche Texturdatei!", "Die Texturdatei hat falsche Abmessungen!")
// and the entry stays as it was. True when the picture was taken.
bool takePicture(ModelState& model, std::size_t index, std::string_view path);

// The texture at index shows its DDS file again; the preview is rebuilt.
void removePicture(ModelState& model, std::size_t index);

#pragma once
#include "editor/model_state.h"
#include "platform/d3d/device.h"

#include <optional>
#include <string>

// An editable texture with a picture: one that the install converts.
bool installsPicture(const TextureEntry& entry);
// The model's entry whose picture the install converts, when shown (a texture as the preview asks
// for it) is that picture; none otherwise.
const TextureEntry* chosenPictureOf(const ModelState& model, const TextureEntry& shown);
// The body file's "Format" text of texture id, as the install converts it; none when absent.
std::optional<std::string> installFormatText(const KeyedTextFile& bodyFile, std::int32_t id);

// For every editable texture with a picture, in table order: the DDS file is backed up into
// "<model directory>/Backup" unless a backup exists, then the picture is converted into the DDS
// file in the format of the body file's "Format". A failed conversion keeps the old DDS file and
// shows "textur %d konnte nicht installiert werden!". The model directory becomes the current
// directory. True when no conversion failed.
bool convertChosenPictures(const ModelState& model, d3d::Device* device);

// Starts the model installer "Ruvinda.exe" without waiting, hidden, with no arguments, in the
// current directory. It is looked for beside this program, then along PATH, never in the model
// directory: a downloaded model can carry any file.
void startInstaller();

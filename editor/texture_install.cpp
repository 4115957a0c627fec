/*
 * Installs the pictures chosen for a model's textures by converting each into the DDS file beside
 * the model, after backing up the old one. installsPicture decides which entries take part, for
 * the conversion loop and for chosenPictureOf alike. startInstaller is a separate step that relies
 * on the current directory convertChosenPictures has set.
 */
#include "editor/texture_install.h"

#include "editor/model/path_helpers.h"
#include "editor/texture_conversion.h"
#include "platform/ui/message_box.h"
#include "platform/win/directory.h"
#include "platform/win/file_copy.h"
#include "platform/win/file_system.h"
#include "platform/win/program_start.h"

#include <cstdio>

bool installsPicture(const TextureEntry& entry) {
    return entry.file && entry.editName && !entry.editName->empty();
}

const TextureEntry* chosenPictureOf(const ModelState& model, const TextureEntry& shown) {
    // The first entry with the id settles the answer; a different picture there gives null without
    // searching on.
    for (const TextureEntry& entry : model.textures)
        if (entry.id == shown.id)
            return installsPicture(entry) && shown.file == entry.file ? &entry : nullptr;
    return nullptr;
}

std::optional<std::string> installFormatText(const KeyedTextFile& bodyFile, std::int32_t id) {
    char section[32];
    // Id 7 reads "Format" from section "Textur7".
    std::snprintf(section, sizeof section, "Textur%d", static_cast<int>(id));
    const std::string* format = bodyFile.value(section, "Format");
    return format ? std::optional<std::string>(*format) : std::nullopt;
}

bool convertChosenPictures(const ModelState& model, d3d::Device* device) {
    const std::string directory = dirOf(model.modelPath);
    // A forward slash as the original forms it; the file layer takes both separators.
    const std::string backup = directory + "/Backup";
    win::setCurrentDirectory(directory);
    bool allConverted = true;
    for (const TextureEntry& entry : model.textures) {
        if (!installsPicture(entry))
            continue;
        // Repeated for each installed entry, so a model without chosen pictures gets no Backup
        // directory.
        win::createDirectory(backup);
        // The first backup of a texture is never overwritten; without a DDS file there is none.
        win::copyFile(ddsFileName(directory, entry.id), ddsFileName(backup, entry.id), true);
        const std::optional<std::string> format = installFormatText(model.bodyFile, entry.id);
        // A failure is shown and remembered, but the loop goes on to the remaining textures.
        if (!convertTexture(entry, device, directory, format)) {
            char text[64];
            std::snprintf(text, sizeof text, "textur %d konnte nicht installiert werden!", static_cast<int>(entry.id));
            ui::messageBox(model.messageOwner, text, "Lackora", ui::MB_ICONHAND | ui::MB_OK);
            allConverted = false;
        }
    }
    return allConverted;
}

void startInstaller() {
    win::startProgram("Ruvinda.exe", win::SW_HIDE);
}

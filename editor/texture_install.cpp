#include "editor/texture_install.h"

#include "editor/model/path_helpers.h"
#include "editor/texture_conversion.h"
#include "platform/ui/message_box.h"
#include "platform/win/directory.h"
#include "platform/win/file_copy.h"
#include "platform/win/file_system.h"
#include "platform/win/program_start.h"

#include <cstdio>

bool convertChosenPictures(const ModelState& model, d3d::Device* device) {
    const std::string directory = dirOf(model.modelPath);
    // A forward slash as the original forms it; the file layer takes both separators.
    const std::string backup = directory + "/Backup";
    win::setCurrentDirectory(directory);
    bool allConverted = true;
    for (const TextureEntry& entry : model.textures) {
        if (!entry.file || !entry.editName || entry.editName->empty())
            continue;
        win::createDirectory(backup);
        // The first backup of a texture is never overwritten; without a DDS file there is none.
        win::copyFile(ddsFileName(directory, entry.id), ddsFileName(backup, entry.id), true);
        char section[32];
        std::snprintf(section, sizeof section, "Textur%d", static_cast<int>(entry.id));
        const std::string* format = model.bodyFile.value(section, "Format");
        if (!convertTexture(entry, device, directory,
                            format ? std::optional<std::string_view>(*format) : std::nullopt)) {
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

#include "editor/install_command.h"

#include "editor/model_arguments.h"
#include "editor/picture_choice.h"
#include "editor/texture_install.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

int wrongCall(const char* why) {
    std::fprintf(stderr, "lackora --install: %s\nusage: lackora --install MODEL [--picture ID=FILE]... [--no-installer]\n",
                 why);
    return 2;
}

} // namespace

int runInstallCommand(std::span<char* const> arguments) {
    std::string modelPath;
    std::vector<PictureArgument> pictures;
    bool installer = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--no-installer") {
            installer = false;
        } else if (argument == "--picture" && i + 1 < arguments.size()) {
            const std::optional<PictureArgument> picture = parsePictureArgument(arguments[++i]);
            if (!picture)
                return wrongCall("a picture is ID=FILE");
            pictures.push_back(*picture);
        } else if (!argument.starts_with("--") && !argument.empty() && modelPath.empty()) {
            modelPath = heldPathFromArgument(argument);
        } else {
            return wrongCall("wrong arguments");
        }
    }
    if (modelPath.empty())
        return wrongCall("no model");

    ModelState model;
    model.openedPath = modelPath;
    model.openModel();
    // A refused picture is not installed, so the run does not count as done.
    bool allTaken = true;
    for (const PictureArgument& picture : pictures) {
        const std::optional<std::size_t> index = editableTextureIndex(model, picture.id);
        if (!index)
            return wrongCall("no editable texture of that number");
        allTaken = takePicture(model, *index, picture.path) && allTaken;
    }
    // Textures live in memory: the conversion needs no device.
    if (!convertChosenPictures(model, nullptr) || !allTaken)
        return 1;
    if (installer)
        startInstaller();
    return 0;
}

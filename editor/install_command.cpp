/*
 * Parses the whole command line first, then opens the model, sets each given picture on its
 * texture, converts the chosen pictures and finally starts the installer. A bad call found while
 * parsing returns before anything is opened. Picture numbers are checked later, since
 * editableTextureIndex needs the opened model.
 */
#include "editor/install_command.h"

#include "editor/command_line.h"
#include "editor/model_arguments.h"
#include "editor/picture_choice.h"
#include "editor/texture_install.h"

#include <string_view>
#include <vector>

namespace {

int wrongCall(std::string_view why) {
    return wrongCommandCall("--install", why);
}

} // namespace

int runInstallCommand(std::span<char* const> arguments) {
    std::string modelPath;
    std::vector<PictureArgument> pictures;
    bool installer = true;
    const std::vector<CommandArgument> given = commandArguments(arguments);
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::string_view argument = given[i].text;
        if (!given[i].isOption) {
            if (!modelPath.empty() || argument.empty())
                return wrongCall(argument.empty() ? "an empty MODEL" : notTaken(given[i]));
            modelPath = heldPathFromArgument(argument);
        } else if (argument == "--no-installer") {
            installer = false;
        } else if (argument != "--picture") {
            return wrongCall(notTaken(given[i]));
        } else if (i + 1 == given.size()) {
            return wrongCall("--picture needs a value");
        } else {
            // Stepping i here consumes the value, so the loop does not take FILE for a MODEL, even
            // if the value looks like an option.
            const std::optional<PictureArgument> picture = parsePictureArgument(given[++i].text);
            if (!picture)
                return wrongCall("--picture is ID=FILE");
            pictures.push_back(*picture);
        }
    }
    if (modelPath.empty())
        return wrongCall("no MODEL");

    ModelState model;
    model.openedPath = modelPath;
    model.openModel();
    // A refused picture is not installed, so the run does not count as done.
    bool allTaken = true;
    for (const PictureArgument& picture : pictures) {
        const std::optional<std::size_t> index = editableTextureIndex(model, picture.id);
        if (!index)
            return wrongCall("no editable texture of that number");
        // takePicture stands left of && so that it still runs after an earlier picture was
        // refused.
        allTaken = takePicture(model, *index, picture.path) && allTaken;
    }
    // Textures live in memory: the conversion needs no device.
    if (!convertChosenPictures(model, nullptr) || !allTaken)
        return 1;
    // Reached only when every picture was taken and converted. After a refusal the conversion
    // still runs, but the installer does not.
    if (installer)
        startInstaller();
    return 0;
}

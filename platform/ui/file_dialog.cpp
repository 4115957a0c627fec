/*
 * Passes open and save requests to one replaceable handler shared by the whole process, so this
 * code needs no dialog of its own. Both entry points build the same request and differ only in its
 * save flag.
 */
#include "platform/ui/file_dialog.h"

namespace ui {
namespace {

FileDialogHandler& currentHandler() {
    // Built empty on the first call, so a handler can be set even while other globals are being
    // initialised.
    static FileDialogHandler handler;
    return handler;
}

std::optional<std::string> ask(const FileDialogRequest& request) {
    const FileDialogHandler& handler = currentHandler();
    if (!handler)
        return std::nullopt;
    return handler(request);
}

} // namespace

std::optional<std::string> fileOpenDialog(QWidget* owner, std::string_view defaultExtension,
                                          std::string_view initialName, std::string_view filter) {
    return ask({owner, std::string(defaultExtension), std::string(initialName), std::string(filter), false});
}

std::optional<std::string> fileSaveDialog(QWidget* owner, std::string_view defaultExtension,
                                          std::string_view initialName, std::string_view filter) {
    return ask({owner, std::string(defaultExtension), std::string(initialName), std::string(filter), true});
}

FileDialogHandler setFileDialogHandler(FileDialogHandler handler) {
    // A moved-from std::function has an unspecified value, so the slot is assigned again at once.
    FileDialogHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace ui

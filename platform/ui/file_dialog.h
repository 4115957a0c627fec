#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace ui {

struct FileDialogRequest {
    QWidget* owner = nullptr;
    std::string defaultExtension; // added to a typed name that has none, without the dot
    std::string initialName;      // native path, UTF-8
    std::string filter;           // "Name|*.a;*.b|Name|*.c|"
    bool save = false;            // asks for a file to write, which need not exist
};

// The chosen file as a native path (UTF-8), or nothing when the user cancelled.
using FileDialogHandler = std::function<std::optional<std::string>(const FileDialogRequest&)>;

// The one way the programs ask for a file to open. Without a handler nothing is chosen.
std::optional<std::string> fileOpenDialog(QWidget* owner, std::string_view defaultExtension,
                                          std::string_view initialName, std::string_view filter);

// The one way the programs ask for a file to write. Without a handler nothing is chosen.
std::optional<std::string> fileSaveDialog(QWidget* owner, std::string_view defaultExtension,
                                          std::string_view initialName, std::string_view filter);

// Replaces the handler (the GUI's dialog, a test's script) and returns the previous one.
FileDialogHandler setFileDialogHandler(FileDialogHandler handler);

} // namespace ui

#pragma once
#include "platform/ui/file_dialog.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Answers the programs' file dialogs from a script (nothing chosen once it is used up) and records
// what was asked, while it lives.
class ScriptedFileDialogs {
public:
    explicit ScriptedFileDialogs(std::deque<std::optional<std::string>> answers = {});
    ~ScriptedFileDialogs();
    ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
    ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

    const std::vector<ui::FileDialogRequest>& asked() const { return asked_; }
    // Runs while a dialog is open, e.g. to look at the program behind it.
    void onEachDialog(std::function<void(const ui::FileDialogRequest&)> look) { look_ = std::move(look); }

private:
    std::deque<std::optional<std::string>> answers_;
    std::vector<ui::FileDialogRequest> asked_;
    std::function<void(const ui::FileDialogRequest&)> look_;
    ui::FileDialogHandler previous_;
};

#pragma once
#include "platform/ui/file_dialog.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Answers the file dialogs from a script (nothing chosen once it is empty) and notes what the form
// looked like while each was open.
class ScriptedFileDialogs {
public:
    explicit ScriptedFileDialogs(std::function<bool()> dialogOpenFlag);
    ~ScriptedFileDialogs();
    ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
    ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

    std::deque<std::optional<std::string>> answers;
    std::vector<ui::FileDialogRequest> requests;
    std::vector<bool> flagWhileOpen;

private:
    std::function<bool()> flag_;
    ui::FileDialogHandler previous_;
};

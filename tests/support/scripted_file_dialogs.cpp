/*
 * Replaces the file dialog handler with a scripted one and restores the earlier handler on
 * destruction.
 */
#include "tests/support/scripted_file_dialogs.h"

ScriptedFileDialogs::ScriptedFileDialogs(std::deque<std::optional<std::string>> answers)
    : answers_(std::move(answers)) {
    previous_ = ui::setFileDialogHandler([this](const ui::FileDialogRequest& request) {
        asked_.push_back(request);
        // The request is already recorded here, and its answer is still in the script.
        if (look_)
            look_(request);
        if (answers_.empty())
            return std::optional<std::string>();
        std::optional<std::string> answer = std::move(answers_.front());
        // A scripted empty answer is used up too.
        answers_.pop_front();
        return answer;
    });
}

ScriptedFileDialogs::~ScriptedFileDialogs() {
    ui::setFileDialogHandler(std::move(previous_));
}

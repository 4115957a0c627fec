#include "tests/support/scripted_file_dialogs.h"

ScriptedFileDialogs::ScriptedFileDialogs(std::function<bool()> dialogOpenFlag) : flag_(std::move(dialogOpenFlag)) {
    previous_ = ui::setFileDialogHandler([this](const ui::FileDialogRequest& request) {
        requests.push_back(request);
        flagWhileOpen.push_back(flag_());
        std::optional<std::string> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        return answer;
    });
}

ScriptedFileDialogs::~ScriptedFileDialogs() {
    ui::setFileDialogHandler(std::move(previous_));
}

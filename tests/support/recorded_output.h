#pragma once
#include "platform/ui/message_box.h"

#include <string>
#include <vector>

// Records every message box and diagnostic line while it lives; message boxes are answered with OK.
class RecordedOutput {
public:
    RecordedOutput();
    ~RecordedOutput();
    RecordedOutput(const RecordedOutput&) = delete;
    RecordedOutput& operator=(const RecordedOutput&) = delete;

    std::vector<ui::MessageRequest> messages;
    std::vector<std::string> diagnostics;

    std::vector<std::string> messageTexts() const;

private:
    ui::MessageBoxHandler previousHandler_;
    std::function<void(std::string_view)> previousSink_;
};

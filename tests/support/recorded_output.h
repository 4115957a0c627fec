#pragma once
#include "platform/ui/message_recorder.h"

#include <string>
#include <vector>

// Records every message box and diagnostic line while it lives; message boxes are answered with OK.
class RecordedOutput {
public:
    RecordedOutput();
    ~RecordedOutput();
    RecordedOutput(const RecordedOutput&) = delete;
    RecordedOutput& operator=(const RecordedOutput&) = delete;

    const std::vector<ui::MessageRequest>& messages() const { return recorder_.requests(); }
    std::vector<std::string> messageTexts() const { return recorder_.texts(); }
    std::vector<std::string> diagnostics;

private:
    ui::MessageRecorder recorder_{[](const ui::MessageRequest&) { return static_cast<int>(ui::IDOK); }};
    std::function<void(std::string_view)> previousSink_;
};

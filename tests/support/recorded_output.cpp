#include "tests/support/recorded_output.h"

#include "editor/model/diagnostics.h"

RecordedOutput::RecordedOutput() {
    previousHandler_ = ui::setMessageBoxHandler([this](const ui::MessageRequest& request) {
        messages.push_back(request);
        return static_cast<int>(ui::IDOK);
    });
    previousSink_ = setDiagnosticsSink([this](std::string_view line) { diagnostics.emplace_back(line); });
}

RecordedOutput::~RecordedOutput() {
    setDiagnosticsSink(std::move(previousSink_));
    ui::setMessageBoxHandler(std::move(previousHandler_));
}

std::vector<std::string> RecordedOutput::messageTexts() const {
    std::vector<std::string> texts;
    for (const ui::MessageRequest& request : messages)
        texts.push_back(request.text);
    return texts;
}

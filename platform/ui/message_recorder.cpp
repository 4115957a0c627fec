/*
 * Records messages by putting its own handler in the process-wide slot for the object's lifetime.
 */
#include "platform/ui/message_recorder.h"

namespace ui {

MessageRecorder::MessageRecorder(MessageBoxHandler answer) {
    // The handler holds this, so the recorder must stay at its address; nested recorders must end
    // in reverse order.
    previous_ = setMessageBoxHandler([this, answer = std::move(answer)](const MessageRequest& request) {
        requests_.push_back(request);
        return answer(request);
    });
}

MessageRecorder::~MessageRecorder() {
    setMessageBoxHandler(std::move(previous_));
}

std::vector<std::string> MessageRecorder::texts() const {
    std::vector<std::string> out;
    for (const MessageRequest& request : requests_)
        out.push_back(request.text);
    return out;
}

} // namespace ui

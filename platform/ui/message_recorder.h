#pragma once
#include "platform/ui/message_box.h"

#include <functional>
#include <string>
#include <vector>

namespace ui {

// While it lives, every message box is recorded and answered by `answer` instead of being shown;
// the previous handler comes back at the end. For the command lines and the tests.
class MessageRecorder {
public:
    explicit MessageRecorder(MessageBoxHandler answer = defaultAnswer);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const std::vector<MessageRequest>& requests() const { return requests_; }
    std::vector<std::string> texts() const;
    void clear() { requests_.clear(); }

private:
    std::vector<MessageRequest> requests_;
    MessageBoxHandler previous_;
};

} // namespace ui

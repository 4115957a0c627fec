#pragma once
#include "platform/ui/message_box.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Answers the programs' message boxes from a script and records what was asked, while it lives.
// Questions take the next scripted answer (Yes when none is left), other boxes OK.
class ScriptedMessages {
public:
    explicit ScriptedMessages(std::deque<int> answers = {});
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    const std::vector<ui::MessageRequest>& asked() const { return asked_; }
    std::vector<std::string> texts() const;
    // Runs while a box is open, e.g. to look at the dialog behind it.
    void onEachMessage(std::function<void(const ui::MessageRequest&)> look) { look_ = std::move(look); }

private:
    std::deque<int> answers_;
    std::vector<ui::MessageRequest> asked_;
    std::function<void(const ui::MessageRequest&)> look_;
    ui::MessageBoxHandler previous_;
};

#pragma once
#include "platform/ui/message_recorder.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Answers the programs' message boxes from a script and records what was asked, while it lives.
// Questions take the next scripted answer (Yes when none is left), other boxes OK.
class ScriptedMessages {
public:
    explicit ScriptedMessages(std::deque<int> answers = {});

    const std::vector<ui::MessageRequest>& asked() const { return recorder_.requests(); }
    std::vector<std::string> texts() const { return recorder_.texts(); }
    // Runs while a box is open, e.g. to look at the dialog behind it.
    void onEachMessage(std::function<void(const ui::MessageRequest&)> look) { look_ = std::move(look); }

private:
    int answer(const ui::MessageRequest& request);

    std::deque<int> answers_;
    std::function<void(const ui::MessageRequest&)> look_;
    ui::MessageRecorder recorder_; // last, so that it stops answering before the script goes
};

/*
 * Answers message boxes from a script, with an optional callback that runs before each answer.
 */
#include "tests/support/scripted_messages.h"

ScriptedMessages::ScriptedMessages(std::deque<int> answers)
    : answers_(std::move(answers)), recorder_([this](const ui::MessageRequest& request) { return answer(request); }) {}

int ScriptedMessages::answer(const ui::MessageRequest& request) {
    if (look_)
        look_(request);
    // Boxes that ask nothing leave the script untouched, so answers line up with questions only.
    if (!ui::isQuestion(request.style) || answers_.empty())
        return ui::defaultAnswer(request);
    const int next = answers_.front();
    answers_.pop_front();
    return next;
}

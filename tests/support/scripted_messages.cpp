#include "tests/support/scripted_messages.h"

ScriptedMessages::ScriptedMessages(std::deque<int> answers) : answers_(std::move(answers)) {
    previous_ = ui::setMessageBoxHandler([this](const ui::MessageRequest& request) {
        asked_.push_back(request);
        if (look_)
            look_(request);
        const unsigned buttons = request.style & 0x0F;
        if (buttons != ui::MB_YESNO && buttons != ui::MB_YESNOCANCEL)
            return static_cast<int>(ui::IDOK);
        if (answers_.empty())
            return static_cast<int>(ui::IDYES);
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
}

ScriptedMessages::~ScriptedMessages() {
    ui::setMessageBoxHandler(std::move(previous_));
}

std::vector<std::string> ScriptedMessages::texts() const {
    std::vector<std::string> out;
    for (const ui::MessageRequest& r : asked_)
        out.push_back(r.text);
    return out;
}

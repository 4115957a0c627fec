/*
 * Sends each message to one replaceable, process-wide handler, or to standard error when none is
 * set. The fallback does not wait for input: it prints and returns the default answer.
 */
#include "platform/ui/message_box.h"

#include "platform/base/terminal_text.h"

#include <cstdio>

namespace ui {
namespace {

MessageBoxHandler& currentHandler() {
    static MessageBoxHandler handler;
    return handler;
}

int answerOnConsole(const MessageRequest& request) {
    std::fprintf(stderr, "%s%s%s\n", request.caption.c_str(), request.caption.empty() ? "" : ": ",
                 escapeForTerminal(request.text).c_str());
    return defaultAnswer(request);
}

} // namespace

bool isQuestion(unsigned style) {
    // The low four bits select the buttons and the icon lies above them: MB_YESNO with
    // MB_ICONQUESTION is 0x24, which masks to 0x04.
    const unsigned buttons = style & 0x0F;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL;
}

int defaultAnswer(const MessageRequest& request) {
    // An OK/Cancel box is no question here, so it gets IDOK.
    return isQuestion(request.style) ? IDYES : IDOK;
}

int messageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned style) {
    const MessageRequest request{owner, std::string(text), std::string(caption), style};
    const MessageBoxHandler& handler = currentHandler();
    return handler ? handler(request) : answerOnConsole(request);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace ui

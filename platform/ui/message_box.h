#pragma once
#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace ui {

// Styles and answers keep the platform's values.
enum MessageStyle : unsigned {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_ICONHAND = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONASTERISK = 0x40,
};
enum MessageAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct MessageRequest {
    QWidget* owner = nullptr;
    std::string text;    // UTF-8
    std::string caption; // UTF-8
    unsigned style = MB_OK;
};

using MessageBoxHandler = std::function<int(const MessageRequest&)>;

// Whether the box asks Yes or No (with or without Cancel).
bool isQuestion(unsigned style);
// The answer of a box nobody is asked: Yes for a question, else OK.
int defaultAnswer(const MessageRequest& request);

// The one way the programs tell or ask the user something. Texts are UTF-8: a text held from a
// model file goes through win::toUtf8 before it is put into a message.
int messageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned style);

// Replaces the handler (the GUI's message box, a test's script, the command line's recorder) and
// returns the previous one. Without a handler a message goes to standard error and is answered
// with OK, or Yes for a question.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

} // namespace ui

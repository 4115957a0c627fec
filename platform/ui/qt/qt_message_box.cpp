/*
 * Shows a message request as a QMessageBox and translates the clicked button back into the
 * request's own answer codes. The style word is read as two fields, one for the icon and one for
 * the button set; installQtMessageBox registers the function as the handler.
 */
#include "platform/ui/qt/qt_message_box.h"

#include "platform/ui/message_box.h"

#include <QMessageBox>

#include <vector>

namespace ui {
namespace {

int showQtMessageBox(const MessageRequest& request) {
    QMessageBox box(request.owner);
    box.setText(QString::fromUtf8(request.text));
    box.setWindowTitle(QString::fromUtf8(request.caption));
    // The icon is a number in bits 4 to 7, not a set of flags, so the masked field is compared as
    // a whole.
    switch (request.style & 0xF0) {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Button {
        QMessageBox::StandardButton qt;
        int answer;
    };
    std::vector<Button> buttons;
    // The low four bits choose the button set; a value not listed here gets a single OK button.
    switch (request.style & 0x0F) {
    case MB_OKCANCEL:
        buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    default:
        buttons = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const Button& b : buttons)
        set |= b.qt;
    box.setStandardButtons(set);
    const int clicked = box.exec();
    // The table that supplied the buttons also maps the click back, so the two cannot drift apart.
    for (const Button& b : buttons)
        if (clicked == b.qt)
            return b.answer;
    // Without a match the answer is the declining one: IDNO for a yes/no box, which has no cancel,
    // otherwise IDCANCEL.
    return (request.style & 0x0F) == MB_YESNO ? IDNO : IDCANCEL;
}

} // namespace

void installQtMessageBox() { setMessageBoxHandler(showQtMessageBox); }

} // namespace ui

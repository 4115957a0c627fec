/*
 * A modal window built from HelpTemplate; the caller sets helpText before exec, which copies it
 * into the edit.
 */
#include "editor/help_dlg.h"

#include "editor/dialog_resources.h"
#include "editor/resource_ids.h"
#include "platform/ui/qt/dialog_builder.h"
#include "platform/ui/qt/multi_line_edit.h"

#include <QKeyEvent>

CHelpDlg::CHelpDlg(QWidget* parent) : QDialog(parent) {
    ui::buildDialog(*this, HelpTemplate());
}

int CHelpDlg::exec() {
    // The data exchange at the start shows the text.
    findChild<MultiLineEdit*>(QStringLiteral("control%1").arg(IDC_HELP_TEXT))
        ->setText(QString::fromStdString(helpText));
    return QDialog::exec();
}

// Enter is caught here since the dialog has no default button; other keys, Escape among them, go
// to QDialog.
void CHelpDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

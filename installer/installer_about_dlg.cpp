/*
 * Builds the about dialog from its template and connects the OK button to accept, which closes the
 * box.
 */
#include "installer/installer_about_dlg.h"

#include "installer/application_icon.h"
#include "installer/dialog_resources.h"
#include "platform/ui/qt/dialog_builder.h"

#include <QPushButton>

CInstallerAboutDlg::CInstallerAboutDlg(QWidget* parent) : QDialog(parent) {
    const ui::BuiltDialog built = ui::buildDialog(*this, AboutDialogTemplate(), ApplicationIcon());
    connect(built.get<QPushButton>(IDOK_BUTTON), &QPushButton::clicked, this, &QDialog::accept);
}

/*
 * Fills the about box from its dialog template and the program icon, and closes it with accept()
 * on the OK button.
 */
#include "editor/about_dlg.h"

#include "editor/dialog_resources.h"
#include "editor/program_icon.h"
#include "editor/resource_ids.h"
#include "platform/ui/qt/dialog_builder.h"

#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    const ui::BuiltDialog built = ui::buildDialog(*this, AboutTemplate(), ProgramIcon());
    connect(built.get<QPushButton>(IDOK_BUTTON), &QPushButton::clicked, this, &QDialog::accept);
}

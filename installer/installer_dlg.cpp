/*
 * Builds the main window from its template and connects its buttons and context menu to the
 * install, uninstall and about actions. Menu entries carry a command number that OnSysCommand
 * dispatches on. OnOK runs the installation synchronously inside the click handler, with the
 * progress bar wrapped as a ProgressControl.
 */
#include "installer/installer_dlg.h"

#include "installer/application_icon.h"
#include "installer/dialog_resources.h"
#include "installer/installation_run.h"
#include "installer/installer_about_dlg.h"
#include "installer/progress_control.h"
#include "installer/string_table.h"
#include "installer/uninstall_run.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Holds only a reference, so the bar must outlive it. OnOK keeps it on the stack while the dialog
// holds the bar.
class ProgressBarControl : public ProgressControl {
public:
    explicit ProgressBarControl(QProgressBar& bar) : bar_(bar) {}
    void SetRange(int low, int high) override { bar_.setRange(low, high); }
    void SetPos(int position) override {
        bar_.setValue(position);
        bar_.repaint(); // the run holds the event loop, so show each step now
    }

private:
    QProgressBar& bar_;
};

} // namespace

CInstallerDlg::CInstallerDlg(std::string modelDirectory, QWidget* parent)
    : QDialog(parent), icon_(ApplicationIcon()), modelDirectory_(std::move(modelDirectory)) {
    controls_ = ui::buildDialog(*this, InstallerDialogTemplate(), icon_);
    progress_ = controls_.get<QProgressBar>(IDC_PROGRESS);
    connect(controls_.get<QPushButton>(IDOK_BUTTON), &QPushButton::clicked, this, [this] { OnOK(); });
    connect(controls_.get<QPushButton>(IDCANCEL_BUTTON), &QPushButton::clicked, this, &QDialog::reject);

    menu_ = new QMenu(this);
    auto addCommand = [this](unsigned text, int command) {
        const std::string_view label = LoadString(text);
        QAction* action = menu_->addAction(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
        action->setData(command);
        // Copies command, because the slot runs long after addCommand has returned.
        connect(action, &QAction::triggered, this, [this, command] { OnSysCommand(command); });
    };
    addCommand(IDS_UNINSTALL, IDM_UNINSTALL);
    // With no about text, both the separator and the entry are left out, so the menu doesn't end
    // in a stray line.
    if (!LoadString(IDS_ABOUTBOX).empty()) {
        menu_->addSeparator();
        addCommand(IDS_ABOUTBOX, IDM_ABOUTBOX);
    }
    setWindowIcon(icon_);
    controls_.get<QPushButton>(IDOK_BUTTON)->setFocus();
}

void CInstallerDlg::contextMenuEvent(QContextMenuEvent* event) {
    menu_->exec(event->globalPos());
}

void CInstallerDlg::OnSysCommand(int command) {
    // Clears the low four bits, which Windows reserves for itself in system commands. Command 16
    // (0x10) passes unchanged, and 0x13 would open the about box too.
    if ((command & 0xFFF0) == IDM_ABOUTBOX) {
        CInstallerAboutDlg about(this);
        about.exec();
    } else if ((command & 0xFFF0) == IDM_UNINSTALL) {
        OnUninstall();
    }
}

void CInstallerDlg::OnUninstall() {
    RunUninstall(modelDirectory_, this, true);
}

void CInstallerDlg::OnOK() {
    ProgressBarControl progress(*progress_);
    // Runs to its end here; the messages are modal and owned by the dialog, so it takes no input meanwhile.
    const InstallOutcome outcome = RunInstallation(modelDirectory_, this, progress);
    // A missing simulator leaves the dialog open, so the user can try again. Success and failure
    // both close it.
    if (outcome != InstallOutcome::simulatorMissing)
        accept();
}

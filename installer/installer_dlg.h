#pragma once
#include "platform/ui/qt/dialog_builder.h"

#include <QDialog>
#include <QIcon>
#include <string>

class QContextMenuEvent;
class QMenu;
class QProgressBar;

// Ruvinda's main window, dialog template 102. "Installieren" runs the installation; the context
// menu holds "Deinstallieren" and the entry for the about box.
class CInstallerDlg : public QDialog {
public:
    explicit CInstallerDlg(std::string modelDirectory, QWidget* parent = nullptr);

    QProgressBar* Progress() const { return progress_; }
    const ui::BuiltDialog& Controls() const { return controls_; }
    // Stands in for the system menu: "Deinstallieren" (command 32), a separator and
    // "Inf&o über Ruvinda..." (command 16).
    QMenu* ContextMenu() const { return menu_; }
    void OnSysCommand(int command);
    void OnOK();
    // Takes back the model's newest install after asking; the dialog stays open.
    void OnUninstall();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QProgressBar* progress_ = nullptr;
    QMenu* menu_ = nullptr;
    QIcon icon_;
    ui::BuiltDialog controls_;
    std::string modelDirectory_;
};

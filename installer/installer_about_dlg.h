#pragma once
#include <QDialog>

// The about box, dialog template 100.
class CInstallerAboutDlg : public QDialog {
public:
    explicit CInstallerAboutDlg(QWidget* parent = nullptr);
};

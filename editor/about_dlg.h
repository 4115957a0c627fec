#pragma once
#include <QDialog>

// The about box, dialog 201, with the program icon.
class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

#pragma once
#include <QDialog>

#include <string>

// The help window, dialog 203: helpText in the read-only edit 2029. Enter or Escape closes it.
class CHelpDlg : public QDialog {
public:
    explicit CHelpDlg(QWidget* parent = nullptr);

    int exec() override;

    std::string helpText; // UTF-8

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

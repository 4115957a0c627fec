#pragma once
#include <QMainWindow>

#include <map>
#include <optional>
#include <string>

class CAppForm;
class CAppWinApp;
class QAction;

// The main window: caption, system menu and minimise button only, sized to the form it holds, with
// menu 101 and accelerator table 113. Commands go to the form first, then the frame, then the
// application.
class CAppFrameWnd : public QMainWindow {
public:
    explicit CAppFrameWnd(CAppWinApp& app);
    ~CAppFrameWnd() override;

    // The form's start; then the accelerators also reach the fullscreen window it made.
    void InitialUpdateFrame(const std::optional<std::string>& model);

    CAppForm& form() { return *form_; }
    // The menu item or accelerator of a command, for the tests and the command prompts.
    QAction* action(int command) const;
    void onCommand(int command);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Model files open wherever they are dropped, pictures dropped on the form are chosen.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void LoadFrame();
    QAction* makeAction(int command);

    CAppWinApp& app_;
    CAppForm* form_; // the central widget
    std::map<int, QAction*> actions_;
};

#pragma once
#include "editor/app_doc.h"
#include "platform/ui/qt/idle_processing.h"

#include <QStringList>

#include <memory>

class CAppFrameWnd;

// The application: start-up, idle processing (the preview's frames) and the commands nobody else
// handles.
class CAppWinApp {
public:
    CAppWinApp();
    ~CAppWinApp();

    // arguments as QApplication::arguments(): the program, then the model to open (only the first is
    // used). False when the program is to end: a path that cannot be opened, or no preview device.
    bool InitInstance(const QStringList& arguments);
    // One frame unless the main window is minimised; true asks for the next idle call.
    bool OnIdle();
    bool onCommand(int command);

    CAppFrameWnd* mainWindow() { return frame_.get(); }
    const IdleProcessing* idleProcessing() const { return idle_.get(); }
    int framesRendered() const { return frames_; }

private:
    CAppDoc document_;
    std::unique_ptr<CAppFrameWnd> frame_;
    std::unique_ptr<IdleProcessing> idle_;
    int frames_ = 0;
};

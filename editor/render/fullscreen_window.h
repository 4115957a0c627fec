#pragma once
#include <QWindow>

class CRenderHost;
class RenderWindows;

// The borderless window the device presents into in fullscreen mode and takes its focus from.
// Escape returns to windowed mode; closing it returns to windowed mode and ends the program.
class FullscreenWindow : public QWindow {
public:
    FullscreenWindow(CRenderHost& host, RenderWindows& windows, QWindow* mainWindow = nullptr);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    CRenderHost& host_;
    RenderWindows& windows_;
};

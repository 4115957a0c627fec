#pragma once
#include "editor/render/render_windows.h"

#include <QPointer>

class QObject;
class QWindow;

// The render host's window operations on Qt windows.
class QtRenderWindows : public RenderWindows {
public:
    // The window that a close request goes to; none ends the application directly.
    void setMainWindow(QObject* mainWindow) { mainWindow_ = mainWindow; }

    WindowPlacement placement(d3d::WindowHandle window) override;
    void clientSize(d3d::WindowHandle window, int* width, int* height) override;
    void showAt(d3d::WindowHandle window, const WindowPlacement& placement) override;
    void confineCursor(d3d::WindowHandle window) override;
    void closeMainWindow() override;

private:
    QPointer<QObject> mainWindow_;
    QPointer<QWindow> grabbing_;
};

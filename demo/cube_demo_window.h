#pragma once
#include "demo/cube_host.h"
#include "editor/render/fullscreen_window.h"
#include "editor/render/qt_render_windows.h"
#include "platform/ui/qt/idle_processing.h"

#include <QWidget>

#include <memory>

// The demo's main window: a preview area the host draws into, Alt+Enter for fullscreen, frames from
// idle time.
class CubeDemoWindow : public QWidget {
public:
    CubeDemoWindow();
    ~CubeDemoWindow() override;

    // Creates the device and starts the frames; the window should be shown first.
    d3d::HRESULT start();

    CubeHost& host() { return *host_; }
    QWindow& preview() { return *preview_; }
    FullscreenWindow& fullscreen() { return *fullscreen_; }
    int framesRendered() const { return frames_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool onIdle();

    QtRenderWindows windows_;
    QWindow* preview_; // owned by its container
    std::unique_ptr<CubeHost> host_;
    std::unique_ptr<FullscreenWindow> fullscreen_;
    std::unique_ptr<IdleProcessing> idle_;
    int frames_ = 0;
};

#include "editor/render/qt_render_windows.h"

#include <QCoreApplication>
#include <QWindow>

WindowPlacement QtRenderWindows::placement(d3d::WindowHandle window) {
    if (!window)
        return {};
    const QRect geometry = window->geometry();
    return {geometry.x(), geometry.y(), geometry.width(), geometry.height()};
}

// In device pixels, so that a windowed back buffer matches the screen's pixels one to one.
void QtRenderWindows::clientSize(d3d::WindowHandle window, int* width, int* height) {
    const qreal ratio = window ? window->devicePixelRatio() : 1;
    *width = window ? qRound(window->width() * ratio) : 0;
    *height = window ? qRound(window->height() * ratio) : 0;
}

void QtRenderWindows::showAt(d3d::WindowHandle window, const WindowPlacement& placement) {
    if (!window)
        return;
    window->setGeometry(placement.x, placement.y, placement.width, placement.height);
    window->show();
}

// The window system's nearest form of confinement: the window grabs the mouse.
void QtRenderWindows::confineCursor(d3d::WindowHandle window) {
    if (grabbing_ && grabbing_ != window)
        grabbing_->setMouseGrabEnabled(false);
    grabbing_ = window;
    if (window)
        window->setMouseGrabEnabled(true);
}

void QtRenderWindows::closeMainWindow() {
    if (mainWindow_)
        QMetaObject::invokeMethod(mainWindow_, "close", Qt::QueuedConnection);
    else if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
}

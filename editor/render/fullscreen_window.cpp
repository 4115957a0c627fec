/*
 * Sets up the window for fullscreen output and turns Escape and close requests into calls on the
 * host and the main window.
 */
#include "editor/render/fullscreen_window.h"

#include "editor/render/render_host.h"

#include <QKeyEvent>

FullscreenWindow::FullscreenWindow(CRenderHost& host, RenderWindows& windows, QWindow* mainWindow)
    : host_(host), windows_(windows) {
    setObjectName("Fullscreen Window");
    setSurfaceType(QSurface::OpenGLSurface);
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setTransientParent(mainWindow);
    setCursor(Qt::BlankCursor);
    resize(100, 100);
}

// Holding a key can send repeated release events, so only the real release switches the mode;
// otherwise it would flip back and forth.
void FullscreenWindow::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat())
        host_.switchWindowMode();
    QWindow::keyReleaseEvent(event);
}

bool FullscreenWindow::event(QEvent* event) {
    if (event->type() == QEvent::Close) {
        // The window stays; the program ends through its main window.
        event->ignore();
        // The mode is switched before the main window is told to close.
        host_.switchWindowMode();
        windows_.closeMainWindow();
        return true;
    }
    return QWindow::event(event);
}

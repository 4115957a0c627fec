/*
 * Waits on conditions while Qt events keep flowing, and captures the primary screen; both need a
 * running QGuiApplication.
 */
#include "tests/support/screen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

bool runUntil(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met by the last events counts even when time is up.
    return condition();
}

QImage screenshot(const char* name) {
    QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    image.save(QString(LK_BINARY_DIR) + "/" + name);
    return image;
}

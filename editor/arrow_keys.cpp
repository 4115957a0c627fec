/*
 * Tracks the held arrow keys by filtering the events of the whole application. The application
 * object must exist before an ArrowKeys is made, because the constructor installs the filter on
 * it.
 */
#include "editor/arrow_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>

ArrowKeys::ArrowKeys() {
    QCoreApplication::instance()->installEventFilter(this);
}

ArrowKeys::~ArrowKeys() {
    // The application object may already be gone, and its filter list with it.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool ArrowKeys::eventFilter(QObject*, QEvent* event) {
    const bool pressed = event->type() == QEvent::KeyPress;
    if (pressed || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) {
            switch (key->key()) {
            case Qt::Key_Up:
                held_.up = pressed;
                break;
            case Qt::Key_Down:
                held_.down = pressed;
                break;
            case Qt::Key_Left:
                held_.left = pressed;
                break;
            case Qt::Key_Right:
                held_.right = pressed;
                break;
            default:
                break;
            }
        }
    } else if (event->type() == QEvent::ApplicationDeactivate) {
        held_ = {};
    }
    // The event is never consumed, so the focused control still receives its arrow keys.
    return false;
}

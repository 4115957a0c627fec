#include "platform/ui/qt/idle_processing.h"

#include <QEvent>

IdleProcessing::IdleProcessing(QObject* mainWindow, std::function<bool()> onIdle)
    : QObject(mainWindow), onIdle_(std::move(onIdle)) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &IdleProcessing::runOnce);
    if (mainWindow)
        mainWindow->installEventFilter(this);
    timer_.start();
}

void IdleProcessing::runOnce() {
    if (!onIdle_())
        timer_.stop();
}

bool IdleProcessing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Expose:
    case QEvent::WindowActivate:
        if (!timer_.isActive())
            timer_.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

/*
 * Drives a handler from a timer with interval zero, which fires once the pending events are
 * handled. runOnce stops the timer when the handler returns false, and the event filter on the
 * main window starts it again.
 */
#include "platform/ui/qt/idle_processing.h"

#include <QEvent>

IdleProcessing::IdleProcessing(QObject* mainWindow, std::function<bool()> onIdle,
                               std::chrono::nanoseconds minimumPeriod)
    : QObject(mainWindow), onIdle_(std::move(onIdle)), minimumPeriod_(minimumPeriod) {
    timer_.setInterval(0);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &IdleProcessing::runOnce);
    // Without a main window, nothing here restarts the timer once the handler has declined.
    if (mainWindow)
        mainWindow->installEventFilter(this);
    timer_.start();
}

void IdleProcessing::runOnce() {
    const auto start = std::chrono::steady_clock::now();
    if (!onIdle_()) {
        timer_.stop();
        return;
    }
    if (minimumPeriod_ == std::chrono::nanoseconds::zero())
        return;
    const auto spent = std::chrono::steady_clock::now() - start;
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(minimumPeriod_ - spent);
    // The new interval counts from now: of a 16 ms period, a handler that took 5 ms leaves 11, and
    // one that took 20 ms leaves 0 instead of a negative value.
    timer_.setInterval(static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, rest.count())));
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
    // Events are only observed here and go on to the window.
    return QObject::eventFilter(watched, event);
}

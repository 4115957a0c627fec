#pragma once
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs a handler whenever the event queue is empty, through a timer. The handler returns whether it
// wants more idle calls; when it declines, the calls rest until the main window changes state, is
// shown or activated again (so a minimised program does not spin). With a minimum period the calls
// are at least that far apart: where nothing in the handler waits (a swap that does not wait for the
// display), the rest of the period is spent waiting instead of spinning.
class IdleProcessing : public QObject {
public:
    IdleProcessing(QObject* mainWindow, std::function<bool()> onIdle,
                   std::chrono::nanoseconds minimumPeriod = std::chrono::nanoseconds::zero());

    bool isRunning() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runOnce();

    std::function<bool()> onIdle_;
    std::chrono::nanoseconds minimumPeriod_;
    QTimer timer_;
};

#pragma once
#include <QObject>
#include <QTimer>

#include <functional>

// Runs a handler whenever the event queue is empty, through a zero-interval timer. The handler
// returns whether it wants more idle calls; when it declines, the calls rest until the main window
// changes state, is shown or activated again (so a minimised program does not spin).
class IdleProcessing : public QObject {
public:
    IdleProcessing(QObject* mainWindow, std::function<bool()> onIdle);

    bool isRunning() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runOnce();

    std::function<bool()> onIdle_;
    QTimer timer_;
};

/*
 * Checks when idle work runs, and how the fullscreen window hands control back to the host. The
 * idle tests pump the event queue themselves and count handler calls. The window tests send key
 * and close events straight to the window, which is never shown, and then read the mode from a
 * host built on fakes.
 */
#include "editor/render/fullscreen_window.h"
#include "platform/ui/qt/idle_processing.h"
#include "tests/support/gui_application.h"
#include "tests/support/recording_host.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Pumps events for about the given time. The loop is needed because processEvents() returns as
// soon as the queue is empty.
void spin(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(IdleProcessing, RunsWhileWantedAndRestsUntilTheMainWindowChanges) {
    guiApplication();
    QWidget mainWindow;
    int calls = 0;
    bool wanted = true;
    IdleProcessing idle(&mainWindow, [&] {
        ++calls;
        return wanted;
    });
    spin(50);
    EXPECT_GT(calls, 5) << "a call whenever the queue is empty";
    wanted = false;
    // The handler has to run once more to return false, and that answer stops the calls. The count
    // is therefore taken after this spin.
    spin(20);
    EXPECT_FALSE(idle.isRunning());
    const int resting = calls;
    spin(50);
    EXPECT_EQ(calls, resting);
    QEvent stateChange(QEvent::WindowStateChange);
    // sendEvent() delivers at once, so idle processing is running again before any event is
    // pumped.
    QCoreApplication::sendEvent(&mainWindow, &stateChange);
    EXPECT_TRUE(idle.isRunning());
    // Set before pumping, since otherwise the next call would answer false and stop the processing
    // again.
    wanted = true;
    spin(20);
    EXPECT_GT(calls, resting);
}

// Where nothing in the handler waits, the calls still keep the period apart.
TEST(IdleProcessing, AMinimumPeriodSpacesTheCalls) {
    guiApplication();
    QWidget mainWindow;
    int calls = 0;
    QElapsedTimer sinceFirst;
    IdleProcessing idle(
        &mainWindow,
        [&] {
            // The clock starts at the first call, so four calls span three periods: 3 * 40 = 120
            // ms, less the 3 ms allowed for rounding.
            if (calls++ == 0)
                sinceFirst.start();
            return true;
        },
        std::chrono::milliseconds(40));
    QElapsedTimer timer;
    timer.start();
    // The ten-second limit ends the loop if the calls stop coming, and the assertion below then
    // fails instead of hanging.
    while (calls < 4 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(calls, 4);
    EXPECT_GE(sinceFirst.elapsed(), 3 * 40 - 3); // a millisecond timer may round each wait down
}

class FullscreenWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guiApplication(); } // before the window member exists
    void SetUp() override {
        direct3D->adapters = {typicalAdapter()};
        ASSERT_EQ(host.create(), d3d::S_OK);
    }
    void TearDown() override { host.destroyEnvironment(); }

    CallLog log;
    FakeDirect3D* direct3D = new FakeDirect3D(log);
    RecordingWindows windows{log};
    // Declared before the frame timer, which takes its time from this clock.
    ManualClock clock;
    FrameTimer timer{clock.source()};
    RecordingHost host{log, direct3D, windows, timer};
    FullscreenWindow window{host, windows};
};

TEST_F(FullscreenWindowTest, EscapeReturnsToWindowedMode) {
    // The host starts out windowed, so this switch puts it in fullscreen.
    ASSERT_EQ(host.switchWindowMode(), d3d::S_OK);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    EXPECT_FALSE(host.windowed()) << "the key counts when it is released";
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
    EXPECT_TRUE(host.windowed());
    // The host is windowed by now, so this would catch another key's release toggling it back to
    // fullscreen.
    QKeyEvent other(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &other);
    EXPECT_TRUE(host.windowed());
}

TEST_F(FullscreenWindowTest, CloseReturnsToWindowedModeAndEndsTheProgram) {
    ASSERT_EQ(host.switchWindowMode(), d3d::S_OK);
    // Drops the entries from creation and the switch, so that what follows comes from closing
    // alone.
    log.clear();
    QCloseEvent close;
    QCoreApplication::sendEvent(&window, &close);
    EXPECT_TRUE(host.windowed());
    ASSERT_FALSE(log.empty());
    // Being the last entry, the request to close the main window comes after everything the return
    // to windowed mode logs.
    EXPECT_EQ(log.back(), "closeMainWindow");
    EXPECT_EQ(window.cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(window.objectName(), "Fullscreen Window");
    EXPECT_EQ(window.size(), QSize(100, 100));
}

} // namespace

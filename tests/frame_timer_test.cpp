/*
 * Steps a hand-driven clock of a thousand ticks per second to check that a frame timer gives the
 * seconds since its last mark and leaves out pauses, then that the default clock runs.
 */
#include "editor/render/frame_timer.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameTimer, ElapsedTimeMovesTheMarkAndStopsWhileStopped) {
    ManualClock clock;
    FrameTimer timer(clock.source());
    timer.start();
    clock.ticks += 500;
    EXPECT_DOUBLE_EQ(timer.elapsedTime(), 0.5);
    EXPECT_DOUBLE_EQ(timer.elapsedTime(), 0.0) << "the mark moved to now";
    clock.ticks += 100;
    timer.stop();
    EXPECT_TRUE(timer.isStopped());
    clock.ticks += 900;
    EXPECT_DOUBLE_EQ(timer.elapsedTime(), 0.0) << "stopped, now is the stop time";
    timer.stop(); // stopping again keeps the stop time
    clock.ticks += 50;
    timer.start();
    clock.ticks += 20;
    EXPECT_DOUBLE_EQ(timer.elapsedTime(), 0.02) << "start reads the clock, the pause is not counted";
}

TEST(FrameTimer, ProductionClockAdvances) {
    FrameTimer timer;
    timer.start();
    double total = 0;
    // Polls until the clock shows progress, as a coarse one may return zero for many calls.
    for (int i = 0; i < 1000 && total == 0; ++i)
        total += timer.elapsedTime();
    EXPECT_GT(total, 0.0);
    EXPECT_LT(total, 1.0);
}

} // namespace

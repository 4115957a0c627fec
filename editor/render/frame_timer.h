#pragma once
#include <cstdint>
#include <functional>

// Measures the time between frames; stopped, it yields 0 so that a pause is not counted into the
// next frame.
class FrameTimer {
public:
    struct TimeSource {
        std::function<std::int64_t()> ticks;
        std::int64_t frequency; // ticks per second
    };

    // The monotonic high-resolution clock.
    FrameTimer();
    explicit FrameTimer(TimeSource source);

    void start();
    void stop();
    bool isStopped() const { return stopTime_ != 0; }
    // Seconds since the last call (or start/stop); the mark moves to now.
    double elapsedTime();

private:
    std::int64_t now() const;

    TimeSource source_;
    std::int64_t lastElapsed_ = 0;
    std::int64_t stopTime_ = 0;
};

// The process-wide timer of the frame loop.
FrameTimer& frameTimer();

/*
 * Turns readings of a tick source into seconds between calls. stopTime_ is also the stopped flag:
 * while it is not 0, now() returns it, so time stands still until start() takes a new mark.
 */
#include "editor/render/frame_timer.h"

#include <chrono>

namespace {

FrameTimer::TimeSource steadyClock() {
    // Offset by one tick so that a reading is never 0, which would mean "running" as a stop time.
    return {[] { return std::chrono::steady_clock::now().time_since_epoch().count() + 1; },
            std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num};
}

} // namespace

FrameTimer::FrameTimer() : FrameTimer(steadyClock()) {}

FrameTimer::FrameTimer(TimeSource source) : source_(std::move(source)) {}

std::int64_t FrameTimer::now() const {
    return stopTime_ != 0 ? stopTime_ : source_.ticks();
}

void FrameTimer::start() {
    stopTime_ = 0;
    lastElapsed_ = source_.ticks();
}

// A second stop keeps the first stop time, because now() already returns it.
void FrameTimer::stop() {
    const std::int64_t time = now();
    stopTime_ = time;
    lastElapsed_ = time;
}

double FrameTimer::elapsedTime() {
    const std::int64_t time = now();
    // At 1,000,000 ticks per second, 16,000 ticks give 0.016.
    const double seconds = static_cast<double>(time - lastElapsed_) / static_cast<double>(source_.frequency);
    lastElapsed_ = time;
    return seconds;
}

FrameTimer& frameTimer() {
    static FrameTimer timer;
    return timer;
}

#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace d3dx {

// How many rows of a picture being decoded on another thread are finished, top first, so that the
// work on them starts before the rest is decoded.
class ArrivingRows {
public:
    // The first `rows` rows are finished.
    void arrived(std::uint32_t rows);
    // The decoding failed: nothing more arrives, and no one waits.
    void failed();
    // Waits until the first `rows` rows are finished: true, or the decoding failed first: false.
    bool waitFor(std::uint32_t rows) const;

private:
    // Each waiter is woken alone, when its rows are in: waking every waiter at every arrival kept
    // the decoding thread busy with wake-ups on many cores.
    struct Waiter {
        std::uint32_t rows;
        std::condition_variable ready;
    };

    mutable std::mutex mutex_;
    mutable std::vector<Waiter*> waiters_;
    std::uint32_t rows_ = 0;
    bool failed_ = false;
};

} // namespace d3dx

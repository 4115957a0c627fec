#pragma once
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>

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
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::uint32_t rows_ = 0;
    bool failed_ = false;
    // The fewest rows someone waits for: rows that reach no waiter wake no one.
    mutable std::uint32_t awaited_ = UINT32_MAX;
};

} // namespace d3dx

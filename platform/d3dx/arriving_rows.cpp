#include "platform/d3dx/arriving_rows.h"
#include <algorithm>

namespace d3dx {

void ArrivingRows::arrived(std::uint32_t rows) {
    const std::lock_guard lock(mutex_);
    rows_ = rows;
    // Woken under the lock: a waiter leaves only once it holds it, so its Waiter is still there.
    std::erase_if(waiters_, [&](Waiter* waiter) {
        if (waiter->rows > rows)
            return false;
        waiter->ready.notify_one();
        return true;
    });
}

void ArrivingRows::failed() {
    const std::lock_guard lock(mutex_);
    failed_ = true;
    for (Waiter* waiter : waiters_)
        waiter->ready.notify_one();
    waiters_.clear();
}

bool ArrivingRows::waitFor(std::uint32_t rows) const {
    std::unique_lock lock(mutex_);
    if (rows_ < rows && !failed_) {
        Waiter waiter{rows, {}};
        waiters_.push_back(&waiter);
        waiter.ready.wait(lock, [&] { return rows_ >= rows || failed_; });
        std::erase(waiters_, &waiter); // gone already unless woken spuriously and then served
    }
    return rows_ >= rows;
}

} // namespace d3dx

#include "platform/d3dx/arriving_rows.h"
#include <algorithm>

namespace d3dx {

void ArrivingRows::arrived(std::uint32_t rows) {
    {
        const std::lock_guard lock(mutex_);
        rows_ = rows;
        if (rows < awaited_)
            return;
        awaited_ = UINT32_MAX; // the waiters not served yet say again what they wait for
    }
    changed_.notify_all();
}

void ArrivingRows::failed() {
    {
        const std::lock_guard lock(mutex_);
        failed_ = true;
    }
    changed_.notify_all();
}

bool ArrivingRows::waitFor(std::uint32_t rows) const {
    std::unique_lock lock(mutex_);
    while (rows_ < rows && !failed_) {
        awaited_ = std::min(awaited_, rows);
        changed_.wait(lock);
    }
    return rows_ >= rows;
}

} // namespace d3dx

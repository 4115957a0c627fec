#include "tests/support/leak_check_at_rest.h"

#include <QThreadPool>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define LK_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define LK_LEAK_CHECK 1
#endif
#endif

#ifdef LK_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The threads the kernel lists for this process, and whether one of them still carries the name Qt
// gives the pool's workers.
struct ThreadListing {
    std::set<std::string> ids;
    bool poolWorker = false;
    bool operator==(const ThreadListing&) const = default;
};

ThreadListing listThreads() {
    ThreadListing listing;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        listing.ids.insert(task.path().filename().string());
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "Thread (pooled)")
            listing.poolWorker = true;
    }
    return listing;
}

} // namespace

void runLeakCheckAtRest() {
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->waitForDone(); // also ends the idle workers
    // Other threads end on their own (a GL driver's workers after its context, a watcher's, a
    // started program's reaper): wait until no pool worker is left and the listing has held still
    // for a while, so that no thread is tearing down its stack while the check reads it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto still = std::chrono::milliseconds(150);
    ThreadListing seen = listThreads();
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ThreadListing now = listThreads();
        if (now != seen) {
            seen = std::move(now);
            since = std::chrono::steady_clock::now();
        } else if (!seen.poolWorker && std::chrono::steady_clock::now() - since >= still) {
            break;
        }
    }
#ifdef LK_LEAK_CHECK
    __lsan_do_leak_check();
#endif
}

#include "tests/support/leak_check_at_rest.h"

#include <QThreadPool>

#include <chrono>
#include <filesystem>
#include <fstream>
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

// Whether a thread of this process still carries the name Qt gives the pool's workers.
bool poolThreadListed() {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "Thread (pooled)")
            return true;
    }
    return false;
}

} // namespace

void runLeakCheckAtRest() {
    if (QThreadPool* pool = QThreadPool::globalInstance()) {
        pool->waitForDone(); // also ends the idle workers
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (poolThreadListed() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
#ifdef LK_LEAK_CHECK
    __lsan_do_leak_check();
#endif
}

#include "platform/d3dx/parallel.h"
#include <algorithm>
#include <atomic>
#include <sched.h>
#include <thread>
#include <vector>

namespace d3dx {

std::size_t usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency()); // more CPUs than a cpu_set_t holds
}

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& job, std::size_t unitsPerJob,
                 std::size_t mostThreads) {
    const std::size_t worth = (count * unitsPerJob + kUnitsPerThread - 1) / kUnitsPerThread;
    const std::size_t workers = std::min({count, worth, usableCores(), mostThreads});
    if (workers <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            job(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            job(i);
    };
    std::vector<std::jthread> threads;
    threads.reserve(workers - 1);
    for (std::size_t t = 1; t < workers; ++t)
        threads.emplace_back(work);
    work();
}

} // namespace d3dx

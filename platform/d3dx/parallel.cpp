#include "platform/d3dx/parallel.h"
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace d3dx {

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& job, std::size_t unitsPerJob) {
    const std::size_t worth = (count * unitsPerJob + kUnitsPerThread - 1) / kUnitsPerThread;
    const std::size_t workers = std::min<std::size_t>(
        std::min(count, worth), std::max(1u, std::thread::hardware_concurrency()));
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

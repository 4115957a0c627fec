#include "platform/d3dx/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Every index exactly once, whoever runs it: counted per index, so a lost or repeated one shows.
void expectEachOnce(const std::vector<std::atomic<int>>& runs) {
    for (std::size_t i = 0; i < runs.size(); ++i)
        ASSERT_EQ(runs[i].load(), 1) << "index " << i;
}

TEST(ParallelFor, CallersOnSeveralThreadsAndNestedCallsRunEveryIndexOnce) {
    if (d3dx::usableCores() < 2)
        GTEST_SKIP() << "one core: every call runs inline";
    constexpr std::size_t outer = 64, inner = 200;
    for (int round = 0; round < 20; ++round) {
        std::vector<std::vector<std::atomic<int>>> runs(4);
        for (auto& r : runs)
            r = std::vector<std::atomic<int>>(outer * inner);
        std::vector<std::jthread> callers;
        for (std::size_t c = 0; c < runs.size(); ++c)
            callers.emplace_back([&, c] {
                // Each outer job runs a parallelFor of its own, as an encoding inside a conversion does.
                d3dx::parallelFor(outer, [&](std::size_t i) {
                    d3dx::parallelFor(inner, [&](std::size_t j) { ++runs[c][i * inner + j]; },
                                      d3dx::kUnitsPerThread);
                }, d3dx::kUnitsPerThread, c + 2);
            });
        callers.clear();
        for (const auto& r : runs)
            expectEachOnce(r);
    }
}

TEST(ParallelFor, AnExceptionReachesTheCallerOnceTheHelpersHaveLeft) {
    if (d3dx::usableCores() < 2)
        GTEST_SKIP() << "one core: every call runs inline";
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> running{0}, started{0};
    // Thrown on the calling thread (a helper's exception ends the program, as a thread's does).
    EXPECT_THROW(d3dx::parallelFor(1000, [&](std::size_t) {
        ++running;
        ++started;
        if (std::this_thread::get_id() == caller && started > 50) {
            --running;
            throw std::runtime_error("job failed");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        --running;
    }, d3dx::kUnitsPerThread), std::runtime_error);
    EXPECT_EQ(running.load(), 0); // no helper still inside a job of the call that returned
    EXPECT_LT(started.load(), 1000);
    // The pool still serves.
    std::vector<std::atomic<int>> runs(500);
    d3dx::parallelFor(runs.size(), [&](std::size_t i) { ++runs[i]; }, d3dx::kUnitsPerThread);
    expectEachOnce(runs);
}

TEST(RunBeside, OnceItsOwnWorkIsDoneTheCallerTakesOnlyTheSideJobs) {
    if (d3dx::usableCores() < 2)
        GTEST_SKIP() << "one core: every call runs inline";
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::atomic<int>> runs(300);
    std::atomic<int> onCaller{0}, othersOnCaller{0};
    std::atomic<bool> stop{false};
    // Another thread's calls meanwhile, which the caller must leave alone.
    std::jthread other([&] {
        while (!stop)
            d3dx::parallelFor(64, [&](std::size_t) {
                if (std::this_thread::get_id() == caller)
                    ++othersOnCaller;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }, d3dx::kUnitsPerThread);
    });
    // The side's own threads wait in their first jobs until the caller has taken one, so that the
    // caller's help shows however busy the machine; a caller that does not help fails after 10 s.
    std::mutex mutex;
    std::condition_variable callerTookOne;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    d3dx::runBeside(
        [&] {
            d3dx::parallelFor(runs.size(), [&](std::size_t i) {
                ++runs[i];
                if (std::this_thread::get_id() == caller) {
                    { const std::lock_guard lock(mutex); ++onCaller; }
                    callerTookOne.notify_all();
                } else {
                    std::unique_lock lock(mutex);
                    callerTookOne.wait_until(lock, deadline, [&] { return onCaller > 0; });
                }
            }, d3dx::kUnitsPerThread, 2);
        },
        [] {});
    stop = true;
    other.join();
    expectEachOnce(runs);
    EXPECT_GT(onCaller.load(), 0);
    EXPECT_EQ(othersOnCaller.load(), 0);
}

TEST(RunBeside, ExceptionsOfEitherSideReachTheCallerOnceTheSideIsDone) {
    std::atomic<bool> sideDone{false};
    EXPECT_THROW(d3dx::runBeside([] { throw std::runtime_error("side failed"); }, [] {}), std::runtime_error);
    EXPECT_THROW(d3dx::runBeside(
                     [&] {
                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                         sideDone = true;
                     },
                     [] { throw std::logic_error("own failed"); }),
                 std::logic_error);
    EXPECT_TRUE(sideDone.load());
}

} // namespace

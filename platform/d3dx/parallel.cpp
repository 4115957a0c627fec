#include "platform/d3dx/parallel.h"
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <stop_token>
#include <thread>
#include <vector>

namespace d3dx {
namespace {

// Threads kept from one parallelFor to the next: starting and joining one was seen to cost 60 to
// 150 microseconds, and a conversion forks and joins a hundred times. Callers on several threads
// at once share them; each caller works on its own jobs too, so it never waits on a busy pool.
class WorkerPool {
public:
    // Never destroyed: a thread still in a parallelFor while the program ends keeps its pool.
    static WorkerPool& instance() {
        static WorkerPool& pool = *new WorkerPool;
        return pool;
    }

    // job(i) for every i below count, on the calling thread and at most `helpers` pool threads.
    void run(std::size_t count, const std::function<void(std::size_t)>& job, std::size_t helpers) {
        Group group{&job, count, {}, helpers};
        {
            const std::lock_guard lock(mutex_);
            while (threads_.size() < helpers)
                threads_.emplace_back([this](std::stop_token stop) { work(stop); });
            open_.push_back(&group);
        }
        wake_.notify_all();
        try {
            group.drain();
        } catch (...) {
            group.next = count; // the helpers take no more
            close(group);
            throw;
        }
        close(group);
    }

private:
    struct Group {
        const std::function<void(std::size_t)>* job;
        std::size_t count;
        std::atomic<std::size_t> next;
        std::size_t wanted;      // helpers it may still take
        std::size_t working = 0; // helpers in it

        void drain() {
            for (std::size_t i = next++; i < count; i = next++)
                (*job)(i);
        }
    };

    // No helper joins the group any more; returns once those in it have left.
    void close(Group& group) {
        std::unique_lock lock(mutex_);
        std::erase(open_, &group);
        left_.wait(lock, [&] { return group.working == 0; });
    }

    Group* groupWantingHelp() const {
        for (Group* group : open_)
            if (group->wanted > 0 && group->next < group->count)
                return group;
        return nullptr;
    }

    void work(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        for (;;) {
            Group* group = nullptr;
            if (!wake_.wait(lock, stop, [&] { return (group = groupWantingHelp()) != nullptr; }))
                return;
            --group->wanted;
            ++group->working;
            lock.unlock();
            group->drain();
            lock.lock();
            if (--group->working == 0)
                left_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable_any wake_; // a group opened
    std::condition_variable left_;     // a helper left its group
    std::vector<Group*> open_;
    std::vector<std::jthread> threads_;
};

} // namespace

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
    WorkerPool::instance().run(count, job, workers - 1);
}

} // namespace d3dx

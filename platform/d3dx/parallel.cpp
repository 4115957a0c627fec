#include "platform/d3dx/parallel.h"
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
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
        Group group{&job, count, {}, helpers, std::this_thread::get_id()};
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

    // Takes jobs of `owner`'s calls, beyond the helpers they asked for, until `done` is announced.
    void helpUntil(std::thread::id owner, const std::atomic<bool>& done) {
        std::unique_lock lock(mutex_);
        for (;;) {
            Group* group = nullptr;
            wake_.wait(lock, [&] { return done || (group = groupWithJobsOf(owner)) != nullptr; });
            if (!group)
                return;
            join(lock, *group);
        }
    }

    void announce(std::atomic<bool>& done) {
        {
            const std::lock_guard lock(mutex_);
            done = true;
        }
        wake_.notify_all();
    }

private:
    struct Group {
        const std::function<void(std::size_t)>* job;
        std::size_t count;
        std::atomic<std::size_t> next;
        std::size_t wanted;      // helpers it may still take
        std::thread::id owner;   // the thread that called parallelFor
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

    Group* groupWithJobsOf(std::thread::id owner) const {
        for (Group* group : open_)
            if (group->owner == owner && group->next < group->count)
                return group;
        return nullptr;
    }

    // Works in the group until its jobs are taken; called and returning with the lock held. A job
    // that throws here ends the program: the group's caller could not learn of it.
    void join(std::unique_lock<std::mutex>& lock, Group& group) {
        ++group.working;
        lock.unlock();
        [&]() noexcept { group.drain(); }();
        lock.lock();
        if (--group.working == 0)
            left_.notify_all();
    }

    void work(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        for (;;) {
            Group* group = nullptr;
            if (!wake_.wait(lock, stop, [&] { return (group = groupWantingHelp()) != nullptr; }))
                return;
            --group->wanted;
            join(lock, *group);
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

void runBeside(const std::function<void()>& side, const std::function<void()>& own) {
    WorkerPool& pool = WorkerPool::instance();
    std::atomic<bool> sideDone = false;
    std::exception_ptr sideFailure;
    std::jthread thread([&] {
        try {
            side();
        } catch (...) { // handed to the caller
            sideFailure = std::current_exception();
        }
        pool.announce(sideDone);
    });
    own();
    pool.helpUntil(thread.get_id(), sideDone);
    thread.join();
    if (sideFailure)
        std::rethrow_exception(sideFailure);
}

} // namespace d3dx

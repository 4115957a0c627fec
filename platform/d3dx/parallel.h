#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace d3dx {

// The cores this process may run on (taskset, cgroups' cpusets), not the machine's: more threads
// than those only take turns.
std::size_t usableCores();

// Runs job(i) for every i below count on the cores the process may use (its CPU affinity), with
// threads kept from call to call; jobs must be independent, and may call parallelFor themselves.
// `unitsPerJob` (pixels, say) limits the threads to one per kUnitsPerThread units of work: handing
// work to a thread costs about as much as a few thousand pixels cost to filter, so small levels run
// on fewer threads or inline. `mostThreads` bounds the threads further (the calling one included),
// for work that shares the cores with other work running at the same time. An exception from a job
// on the calling thread reaches the caller once the other threads have left the call's jobs; one
// on another thread ends the program, as from any thread.
inline constexpr std::size_t kUnitsPerThread = 32768;
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& job,
                 std::size_t unitsPerJob = kUnitsPerThread, std::size_t mostThreads = SIZE_MAX);

// Runs `side` on a thread of its own while the calling thread runs `own`. Once `own` is done the
// caller takes jobs of the parallelFor calls that `side` makes until `side` is done: otherwise its
// core would idle while the side's threads take turns on the others (the scheduler was seen to
// leave it so for tens of milliseconds). A job that throws there ends the program, as on a pool
// thread. An exception from `side` reaches the caller once both are done; one from `own` once
// `side` is done.
void runBeside(const std::function<void()>& side, const std::function<void()>& own);

} // namespace d3dx

#pragma once
#include <optional>
#include <sched.h>
#include <string>
#include <vector>

// One run of another program, timed from start to exit, with what the kernel counted for it.
struct ChildRun {
    double seconds = 0;       // wall time
    double cpuSeconds = 0;    // user and system time
    double peakMegabytes = 0; // largest resident set
    bool succeeded = false;   // exited with status 0
    bool stopped = false;     // killed at the time limit
};

// Runs the command (looked up in PATH) with its output thrown away, restricted to the CPUs when
// given (as taskset does), and kills it once it has run for limitSeconds.
ChildRun runTimedChild(const std::vector<std::string>& command, const std::optional<cpu_set_t>& cpus,
                       double limitSeconds);

/*
 * Forks and runs a command, waits for it under a time limit and reports its times, peak memory and
 * outcome. The wait happens on a process descriptor, and the child is reaped only afterwards,
 * which is also when the kernel hands over its usage figures.
 */
#include "bench/support/timed_child.h"
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

ChildRun runTimedChild(const std::vector<std::string>& command, const std::optional<cpu_set_t>& cpus,
                       double limitSeconds) {
    // The pointers borrow from command. Building the list before fork() spares the child any
    // allocation.
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        return {};
    if (child == 0) {
        if (cpus && sched_setaffinity(0, sizeof *cpus, &*cpus) != 0)
            _exit(126);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails; the nonzero status makes succeeded false.
        _exit(127);
    }
    // The child's exit wakes the poll at once, so short runs are timed as precisely as long ones.
    ChildRun run;
    const int exited = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    const auto deadline = start + std::chrono::duration<double>(limitSeconds);
    while (exited >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.stopped = true;
            break;
        }
        pollfd wait{exited, POLLIN, 0};
        // The remaining time was cut to whole milliseconds, so one is added to avoid waking just
        // before the deadline.
        const int ready = poll(&wait, 1, static_cast<int>(left.count()) + 1);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            break;
    }
    if (run.stopped)
        kill(child, SIGKILL);
    int status = 0;
    rusage usage{};
    // Also needed after a kill, or the child would stay a zombie. A signal merely restarts the
    // wait.
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (exited >= 0)
        close(exited);
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.succeeded = !run.stopped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

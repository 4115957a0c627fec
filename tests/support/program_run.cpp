/*
 * Runs programs through a shell pipe, or a call in a forked child, and turns the way they ended
 * into a status or a bool. A pipe handed out by a start function goes to finish exactly once,
 * which drains it, closes it and waits for the child.
 */
#include "tests/support/program_run.h"

#include <sys/wait.h>
#include <unistd.h>

ProgramRun finish(std::FILE* started) {
    if (!started)
        return {-1, {}};
    std::string out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, started))
        out.append(buffer, n);
    // Read to the end before closing, or a child still writing would meet a broken pipe.
    const int status = pclose(started);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

ProgramRun runInBuildFolder(const std::string& commandLine) {
    return finish(popen(("cd '" LK_BINARY_DIR "' && " + commandLine).c_str(), "r"));
}

std::FILE* startWithin(const std::string& commandLine, int seconds) {
    // The timer covers one simple command; in "a && b" it would limit only a.
    return popen(("timeout -s KILL " + std::to_string(seconds) + " " + commandLine + " 2>&1").c_str(), "r");
}

ProgramRun runWithin(const std::string& commandLine, int seconds) {
    return finish(startWithin(commandLine, seconds));
}

bool returnsTrueWithin(const std::function<bool()>& call, int seconds) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(static_cast<unsigned>(seconds));
        // _exit skips the exit handlers and stdio buffers inherited from the parent.
        _exit(call() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#include "tests/support/program_run.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

ProgramRun runWithin(const std::string& command, int seconds) {
    const std::string timed = "timeout -s KILL " + std::to_string(seconds) + " " + command + " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(timed.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.finished = code != 128 + 9;
    run.status = code;
    return run;
}

bool returnsTrueWithin(const std::function<bool()>& call, int seconds) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(static_cast<unsigned>(seconds));
        _exit(call() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

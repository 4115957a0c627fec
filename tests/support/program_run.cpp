#include "tests/support/program_run.h"

#include <sys/wait.h>
#include <unistd.h>

std::FILE* startWithin(const std::string& command, int seconds) {
    return popen(("timeout -s KILL " + std::to_string(seconds) + " " + command + " 2>&1").c_str(), "r");
}

ProgramRun finish(std::FILE* started) {
    ProgramRun run;
    if (!started)
        return run;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, started))
        run.output.append(buffer, n);
    const int status = pclose(started);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.finished = code != 128 + 9;
    run.status = code;
    return run;
}

ProgramRun runWithin(const std::string& command, int seconds) {
    return finish(startWithin(command, seconds));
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

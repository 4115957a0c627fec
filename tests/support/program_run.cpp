#include "tests/support/program_run.h"

#include <cstdio>
#include <sys/wait.h>

ProgramRun runInBuildFolder(const std::string& commandLine) {
    const std::string command = "cd '" LK_BINARY_DIR "' && " + commandLine;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

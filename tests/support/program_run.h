#pragma once
#include <string>

struct ProgramRun {
    int status; // the exit status, -1 when the program did not exit by itself
    std::string out;
};

// Runs a shell command line in the build folder and returns its exit status and standard output.
ProgramRun runInBuildFolder(const std::string& commandLine);

#pragma once
#include <cstdio>
#include <functional>
#include <string>

struct ProgramRun {
    int status; // the exit status, -1 when the program did not exit by itself
    std::string out;
};

// Runs a shell command line in the build folder and returns its exit status and standard output.
ProgramRun runInBuildFolder(const std::string& commandLine);

// A command line run with standard error joined to its output and ended by SIGKILL (status 137) when
// it has not finished within `seconds`, so that a program that hangs fails its test instead of the
// run. In two halves for programs that run at the same time: start returns at once.
ProgramRun runWithin(const std::string& commandLine, int seconds);
std::FILE* startWithin(const std::string& commandLine, int seconds);
ProgramRun finish(std::FILE* started);
inline constexpr int killedByTheTimer = 128 + 9;

// Calls `call` in a child process that a timer ends after `seconds`; true when it returned true in
// time. For the calls that could wait for ever on a FIFO.
bool returnsTrueWithin(const std::function<bool()>& call, int seconds);

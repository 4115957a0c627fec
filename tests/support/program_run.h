#pragma once
#include <cstdio>
#include <functional>
#include <string>

// A command run through the shell with standard error joined to its output, ended by SIGKILL when it
// has not finished within `seconds`, so that a program that hangs fails its test instead of the run.
struct ProgramRun {
    bool finished = false; // false: it had to be killed
    int status = -1;       // the exit status when finished
    std::string output;
};
ProgramRun runWithin(const std::string& command, int seconds);

// The same in two halves, for programs that run at the same time: start returns at once.
std::FILE* startWithin(const std::string& command, int seconds);
ProgramRun finish(std::FILE* started);

// Calls `call` in a child process that a timer ends after `seconds`; true when it returned true in
// time. For the calls that could wait for ever on a FIFO.
bool returnsTrueWithin(const std::function<bool()>& call, int seconds);

#pragma once

// The command-line commands of lackora, chosen by the first argument ("--info", ...).
// Returns the process exit status; 2 with a one-line error on standard error for a bad command line.
int runCommandLine(int argc, char** argv);

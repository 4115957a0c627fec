#pragma once

// The command-line commands of lackora, chosen by the first argument ("--info", ...).
bool isCommandLineCommand(int argc, char** argv); // the first argument starts with "--"
// Returns the process exit status; 2 with the usage on standard error for an unknown command.
int runCommandLine(int argc, char** argv);

#pragma once
#include <string>
#include <vector>

// "ruvinda --install [--keep-newer | --replace-newer] [MODELDIR]" and "ruvinda --help".
// Returns the exit code: 0 installed (message 104), 1 failed (103), 3 simulator missing (102),
// 2 for a wrong command line.
int RunCommandLine(const std::vector<std::string>& arguments);

// True when the arguments ask for the command line (--install, --help) rather than the dialog.
bool WantsCommandLine(const std::vector<std::string>& arguments);

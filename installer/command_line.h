#pragma once
#include <string>
#include <vector>

// "ruvinda --install [--dry-run] [--keep-newer | --replace-newer] [MODELDIR]", "ruvinda --uninstall
// [MODELDIR]", "ruvinda --installed" and "ruvinda --help". Returns the exit code: for --install 0
// installed (message 104), 1 failed (103), 3 simulator missing (102); for --uninstall 0 taken back,
// 1 taken back in part, 3 simulator missing, 4 nothing installed, 5 journal refused; 2 for a wrong
// command line.
int RunCommandLine(const std::vector<std::string>& arguments);

// True when the arguments ask for the command line rather than the dialog.
bool WantsCommandLine(const std::vector<std::string>& arguments);

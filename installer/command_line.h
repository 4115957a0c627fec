#pragma once
#include <optional>
#include <string>
#include <vector>

// "ruvinda [MODELDIR]" (the dialog, Qt's own options allowed), "ruvinda --install [--dry-run]
// [--keep-newer | --replace-newer] [MODELDIR]", "ruvinda --uninstall [MODELDIR]", "ruvinda
// --installed", "ruvinda --help" and "ruvinda --version". Options stand before MODELDIR; "--" ends
// them, so that a folder whose name begins with "-" can be named.

// The dialog's call: Qt's options, which go to QApplication, and the model folder if one is named.
struct DialogCall {
    std::vector<std::string> qtOptions;
    std::optional<std::string> modelDirectory;
};

// The dialog's call; nothing when the arguments name a command or are a wrong call.
std::optional<DialogCall> ReadDialogCall(const std::vector<std::string>& arguments);

// True when the arguments ask for the command line rather than the dialog.
bool WantsCommandLine(const std::vector<std::string>& arguments);

// Runs the command and returns the exit code: for --install 0 installed (message 104), 1 failed
// (103), 3 simulator missing (102); for --uninstall 0 taken back, 1 taken back in part, 3 simulator
// missing, 4 nothing installed, 5 journal refused; --installed 0 or 3; --help and --version 0.
// A wrong call gives 2, with a line naming what is wrong and the usage on standard error.
int RunCommandLine(const std::vector<std::string>& arguments);

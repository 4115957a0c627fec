#pragma once
#include "installer/journal_folder.h"
#include "installer/journal_format.h"

#include <optional>
#include <string>
#include <vector>

// What taking back an install did.
struct UninstallReport {
    enum class Result {
        done,             // every change taken back, or kept where it changed since
        nothingInstalled, // no journal of the model
        refused,          // its journal is not one or leaves the tree; nothing was changed
    };
    Result result = Result::nothingInstalled;
    std::string journal;              // the folder, Windows-style
    std::string refusal;              // why it was refused
    std::vector<std::string> kept;    // changed since the install and left as they are (Windows-style, or "Textur <n>")
    std::vector<std::string> failed;  // what could not be put back
};

// Takes back the newest install of the model: puts replaced files back, removes the files and empty
// folders it made and reverts its texture list entries, each only where it is still as the install
// left it. The journal folder goes afterwards; a replaced file whose place a later install took is
// handed to that install's journal, so that taking that one back restores the file from before both.
UninstallReport Uninstall(const std::string& simulatorDirectory, const std::string& modelDirectory);

// The journal of a journal folder; nothing when it cannot be read or is not a journal.
std::optional<Journal> ReadJournal(const JournalFolder& folder);

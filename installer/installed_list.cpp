/*
 * Builds a text list of the installs recorded under a simulator directory, one line for each
 * journal folder. A journal that can't be read gets a line with its path, and the listing goes on.
 */
#include "installer/installed_list.h"

#include "installer/journal_format.h"
#include "installer/uninstall.h"
#include "platform/win/native_path.h"

#include <cstdio>
#include <ctime>

namespace {

// The "?" stays when localtime_r returns null, as it does for a year that doesn't fit in std::tm.
std::string localTime(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32] = "?";
    if (localtime_r(&time, &parts))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

} // namespace

std::string FormatInstalled(const std::string& simulatorDirectory) {
    std::string out;
    for (const JournalFolder& folder : ListJournalFolders(simulatorDirectory)) {
        // Padded like the folder name, so install 7 shows as 00000007. The buffer holds even the
        // ten digits of the largest 32-bit number.
        char number[16];
        std::snprintf(number, sizeof number, "%08u", static_cast<unsigned>(folder.number));
        const auto journal = ReadJournal(folder);
        if (!journal) {
            out += std::string(number) + "  unlesbar: " + win::toNative(folder.JournalPath()) + "\n";
            continue;
        }
        out += std::string(number) + "  " + localTime(journal->time) + "  " + win::toNative(journal->model) +
               "  " + std::to_string(journal->files.size()) + " Dateien, " +
               std::to_string(journal->directories.size()) + " Ordner, " +
               std::to_string(journal->entries.size()) + " Texturen\n";
    }
    return out;
}

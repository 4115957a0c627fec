/*
 * Lists the numbered journal folders of a simulator directory and creates the next one. The folder
 * names are the sole record of the numbers; no counter is stored. CreateJournalFolder starts above
 * the highest number listed and moves up while names are taken. The simulator directory must end
 * in a backslash, because "Ruvinda" is appended to it directly.
 */
#include "installer/journal_folder.h"

#include "platform/win/directory.h"
#include "platform/win/directory_listing.h"
#include "platform/win/durable_file.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr std::size_t numberDigits = 8;

// Takes exactly eight decimal digits: "00000012" gives 12, while "12", "0000001a" and "-0000001"
// give nothing. Eight digits can't overflow 32 bits.
std::optional<std::uint32_t> folderNumber(std::string_view name) {
    std::uint32_t number = 0;
    if (name.size() != numberDigits)
        return std::nullopt;
    const auto parsed = std::from_chars(name.data(), name.data() + name.size(), number);
    if (parsed.ec != std::errc{} || parsed.ptr != name.data() + name.size())
        return std::nullopt;
    return number;
}

std::string folderName(std::uint32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "%08u", static_cast<unsigned>(number));
    return name;
}

// A folder that is already there counts as success, since later installs share the upper two
// levels.
bool madeOrThere(const std::string& dir) {
    const win::CreateDirectoryResult made = win::createDirectory(dir);
    return made == win::CreateDirectoryResult::created || made == win::CreateDirectoryResult::alreadyExists;
}

} // namespace

std::string RuvindaFolder(const std::string& simulatorDirectory) { return simulatorDirectory + "Ruvinda"; }

std::string JournalsFolder(const std::string& simulatorDirectory) {
    return RuvindaFolder(simulatorDirectory) + "\\Journal";
}

std::vector<JournalFolder> ListJournalFolders(const std::string& simulatorDirectory) {
    const std::string root = JournalsFolder(simulatorDirectory);
    std::vector<JournalFolder> folders;
    // Other names in the folder are passed over. Nothing here sorts, so the order rests on
    // listDirectory giving the names in byte order.
    for (const std::string& name : win::listDirectory(root))
        if (const auto number = folderNumber(name))
            folders.push_back({*number, root + "\\" + name});
    return folders; // the names have equal length, so byte order is number order
}

std::optional<JournalFolder> CreateJournalFolder(const std::string& simulatorDirectory) {
    const std::string root = JournalsFolder(simulatorDirectory);
    if (!madeOrThere(RuvindaFolder(simulatorDirectory)) || !madeOrThere(root))
        return std::nullopt;
    const std::vector<JournalFolder> existing = ListJournalFolders(simulatorDirectory);
    // After 1 and 4 comes 5: gaps are not filled, so that the highest number stays the newest. The
    // loop stops before 100000000, whose nine digits folderNumber would not accept.
    std::uint32_t number = existing.empty() ? 1 : existing.back().number + 1;
    // Another run may take a number at the same moment: making the folder is what claims it.
    for (int attempt = 0; attempt < 1000 && number < 100000000u; ++attempt, ++number) {
        JournalFolder folder{number, root + "\\" + folderName(number)};
        const win::CreateDirectoryResult made = win::createDirectory(folder.path);
        if (made == win::CreateDirectoryResult::alreadyExists)
            continue;
        if (made != win::CreateDirectoryResult::created ||
            win::createDirectory(folder.FilesPath()) != win::CreateDirectoryResult::created)
            return std::nullopt;
        // Each of these three directories may just have gained an entry (Ruvinda, Journal and the
        // number), so each is synced before the folder is handed out.
        win::syncDirectory(simulatorDirectory);
        win::syncDirectory(RuvindaFolder(simulatorDirectory));
        win::syncDirectory(root);
        return folder;
    }
    return std::nullopt;
}

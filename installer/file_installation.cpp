#include "installer/install_job.h"

#include "installer/string_table.h"
#include "platform/ui/message_box.h"
#include "platform/win/directory.h"
#include "platform/win/file_attributes.h"
#include "platform/win/file_copy.h"
#include "platform/win/file_times.h"
#include "platform/win/native_path.h"

namespace {

// The longest path the system takes; it also bounds the recursion over the levels.
constexpr std::size_t maxPathLength = 32767;

// A script path must stay below its folder: no drive, no root, no "..". The script comes with the
// model, so it must not reach anything the user did not mean to install into.
bool staysInside(std::string_view relative) {
    if (relative.empty() || relative.front() == '\\' || relative.front() == '/' ||
        relative.find(':') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = relative.size();
        if (relative.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

bool InstallJob::InstallFiles() {
    if (!scriptReader_.FindSection("Dateinstallation"))
        return true;
    bool result = true;
    std::string entry;
    while (scriptReader_.ReadEntry(entry)) {
        const std::size_t arrow = entry.find(">>");
        if (arrow == std::string::npos)
            continue;
        const std::string sourcePart = entry.substr(0, arrow);
        const std::string targetPart = entry.substr(arrow + 2);
        const std::string source = modelDirectory_ + "\\" + sourcePart;
        const std::string target = simulatorDirectory_ + targetPart;
        if (!staysInside(sourcePart) || !staysInside(targetPart)) {
            ShowMessage(messageOwner_,
                        FormatString(IDS_COPY_FAILED, win::toNative(source), win::toNative(target)),
                        ui::MB_OK);
            result = false;
            continue;
        }
        if (IsTargetNewer(target, source)) {
            const std::string question =
                FormatString(IDS_TARGET_NEWER, win::toNative(target), win::toNative(source));
            if (ShowMessage(messageOwner_, question, ui::MB_YESNO) == ui::IDYES)
                continue;
        }
        if (!EnsureDirectoryFor(target) || !win::copyFile(source, target, false)) {
            ShowMessage(messageOwner_,
                        FormatString(IDS_COPY_FAILED, win::toNative(source), win::toNative(target)),
                        ui::MB_OK);
            result = false;
        }
        win::setFileAttributes(target, win::FILE_ATTRIBUTE_NORMAL);
    }
    return result;
}

bool InstallJob::IsTargetNewer(const std::string& target, const std::string& source) {
    const auto targetTime = win::lastWriteTime(target);
    if (!targetTime)
        return false;
    const auto sourceTime = win::lastWriteTime(source);
    if (!sourceTime)
        return true;
    return *targetTime > *sourceTime;
}

bool InstallJob::EnsureDirectoryFor(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    const std::string_view dir = slash == std::string_view::npos ? path : path.substr(0, slash);
    if (dir.size() <= 3 || dir.size() > maxPathLength) // a bare drive is never created
        return false;
    const win::CreateDirectoryResult created = win::createDirectory(dir);
    if (created == win::CreateDirectoryResult::created ||
        created == win::CreateDirectoryResult::alreadyExists)
        return true;
    if (created == win::CreateDirectoryResult::tooLong) // making the parents cannot help
        return false;
    EnsureDirectoryFor(dir);
    return win::createDirectory(dir) == win::CreateDirectoryResult::created;
}

/*
 * Carries out the file section of the script in two passes. The first reads the entries and checks
 * their paths, the second copies in script order, and the copies that need no question are
 * announced in between. CompareTarget decides whether to ask, EnsureDirectoryFor makes missing
 * folders, and changes go through Effects(), so a dry run takes the same path. Each entry with an
 * arrow ends as one step in the plan: refused, kept, copied or failed.
 */
#include "installer/install_job.h"

#include "installer/relative_path.h"
#include "installer/string_table.h"
#include "platform/ui/message_box.h"
#include "platform/win/file_links.h"
#include "platform/win/native_path.h"

namespace {

// The longest path the system takes; it also bounds the recursion over the levels.
constexpr std::size_t maxPathLength = 32767;

} // namespace

bool InstallJob::InstallFiles() {
    // A script without this section has nothing to copy, which is a success.
    if (!scriptReader_.FindSection("Dateinstallation"))
        return true;
    struct ScriptCopy {
        std::string source, target;
        bool allowed;
    };
    std::vector<ScriptCopy> copies;
    for (std::string entry; scriptReader_.ReadEntry(entry);) {
        const std::size_t arrow = entry.find(">>");
        // An entry without an arrow is skipped and does not make the install fail.
        if (arrow == std::string::npos)
            continue;
        // In "A\b.txt>>C\b.txt" the arrow is at 7, so the source is the first 7 characters and the
        // target starts at 9. The source needs a backslash in front; the target does not, because
        // simulatorDirectory_ ends with one.
        const std::string sourcePart = entry.substr(0, arrow);
        const std::string targetPart = entry.substr(arrow + 2);
        const std::string source = modelDirectory_ + "\\" + sourcePart;
        // A link in the model folder must not hand out a file of the user's from elsewhere.
        copies.push_back({source, simulatorDirectory_ + targetPart,
                          StaysInside(sourcePart) && StaysInside(targetPart) &&
                              win::staysWithinAfterLinks(source, modelDirectory_)});
    }
    // Those that need no question are announced together: the journal then commits once for them all.
    std::vector<IntendedCopy> unasked;
    // Refused entries and those with a newer target are left out, since it is not yet known
    // whether they will be copied.
    for (const ScriptCopy& copy : copies)
        if (copy.allowed && CompareTarget(copy.target, copy.source) != TargetState::newer)
            unasked.push_back({copy.source, copy.target});
    Effects().AnnounceCopies(unasked);
    bool result = true;
    for (const auto& [source, target, allowed] : copies) {
        if (!allowed) {
            plan_.steps.push_back({PlanStep::Kind::refused, source, target});
            ShowMessage(messageOwner_,
                        FormatString(IDS_COPY_FAILED, win::toNative(source), win::toNative(target)),
                        ui::MB_OK);
            // A failed entry marks the whole result, but the remaining entries are still tried.
            result = false;
            continue;
        }
        // Compared afresh, because an earlier entry may have written the same target since the
        // announcement.
        const TargetState state = CompareTarget(target, source);
        if (state == TargetState::newer) {
            const std::string question =
                FormatString(IDS_TARGET_NEWER, win::toNative(target), win::toNative(source));
            // Yes keeps the installed file and is no failure. Any other answer goes on to replace
            // it.
            if (ShowMessage(messageOwner_, question, ui::MB_YESNO) == ui::IDYES) {
                plan_.steps.push_back({PlanStep::Kind::kept, source, target, state});
                continue;
            }
        }
        // The folder comes first; if it cannot be made, the copy is not attempted and the entry
        // counts as failed.
        if (EnsureDirectoryFor(target) && Effects().CopyFile(source, target)) {
            plan_.steps.push_back({PlanStep::Kind::copied, source, target, state});
        } else {
            plan_.steps.push_back({PlanStep::Kind::failed, source, target, state});
            ShowMessage(messageOwner_,
                        FormatString(IDS_COPY_FAILED, win::toNative(source), win::toNative(target)),
                        ui::MB_OK);
            result = false;
        }
        // Also done after a failed copy, so that a target that was read-only can accept a later
        // entry for the same path.
        Effects().SetNormalAttributes(target);
    }
    return result;
}

bool InstallJob::IsTargetNewer(const std::string& target, const std::string& source) {
    return CompareTarget(target, source) == TargetState::newer;
}

// An unreadable source counts as older than an installed file, which is then worth keeping.
TargetState InstallJob::CompareTarget(const std::string& target, const std::string& source) {
    // Both times come through the effects, so in a dry run they include the copies predicted so
    // far.
    const auto targetTime = Effects().LastWriteTime(target);
    if (!targetTime)
        return TargetState::absent;
    const auto sourceTime = Effects().LastWriteTime(source);
    if (!sourceTime || *targetTime > *sourceTime)
        return TargetState::newer;
    // Equal times are not newer, so such a file is copied again without a question.
    return *targetTime == *sourceTime ? TargetState::same : TargetState::older;
}

// Takes a file path, cuts off the last part and tries that folder at once; the parents are made
// only if this fails. For "C:\S\A\B\f.txt" with just "C:\S" present, "C:\S\A\B" fails, the
// recursion creates "C:\S\A", and the second try creates B.
bool InstallJob::EnsureDirectoryFor(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    const std::string_view dir = slash == std::string_view::npos ? path : path.substr(0, slash);
    if (dir.size() <= 3 || dir.size() > maxPathLength) // a bare drive is never created
        return false;
    const std::string folder(dir);
    const win::CreateDirectoryResult created = Effects().CreateDirectory(folder);
    if (created == win::CreateDirectoryResult::created)
        plan_.steps.push_back({PlanStep::Kind::directory, {}, folder});
    if (created == win::CreateDirectoryResult::created ||
        created == win::CreateDirectoryResult::alreadyExists)
        return true;
    // Making the parents cannot help a name that is too long, nor a folder without a parent level.
    if (created == win::CreateDirectoryResult::tooLong || dir.find('\\') == std::string_view::npos)
        return false;
    // Passing the folder itself makes the call cut off one more level, so the recursion ends at
    // the drive. Its result can be ignored, because the next attempt shows whether the parent is
    // there.
    EnsureDirectoryFor(dir);
    if (Effects().CreateDirectory(folder) != win::CreateDirectoryResult::created)
        return false;
    plan_.steps.push_back({PlanStep::Kind::directory, {}, folder});
    return true;
}

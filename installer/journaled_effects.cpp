#include "installer/journaled_effects.h"

#include "installer/journal_format.h"
#include "platform/base/ascii_case.h"
#include "platform/win/file_attributes.h"
#include "platform/win/file_copy.h"
#include "platform/win/file_links.h"
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One key for the spellings of a target that name one file: the system takes '/' for '\\', one
// separator for several, and finds a name in any ASCII case. Two files that only differ in case get
// one key too; the second then costs its own commit, as any copy not announced.
std::string targetKey(std::string_view path) {
    std::string key;
    key.reserve(path.size());
    for (const char c : path) {
        const char folded = c == '/' ? '\\' : lowerAscii(c);
        if (folded != '\\' || key.empty() || key.back() != '\\')
            key += folded;
    }
    return key;
}

// A file, folder or link of that name, followed or not.
bool anythingAt(const std::string& path) {
    struct stat st {};
    return ::lstat(win::toNative(path).c_str(), &st) == 0;
}

} // namespace

JournaledEffects::JournaledEffects(std::string simulatorDirectory, std::string modelDirectory)
    : simulatorDirectory_(std::move(simulatorDirectory)), modelDirectory_(std::move(modelDirectory)) {}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

bool JournaledEffects::Record(const std::string& line, bool sync) {
    if (broken_)
        return false;
    Step();
    if (!journal_) {
        folder_ = CreateJournalFolder(simulatorDirectory_);
        if (folder_) {
            journal_ = std::make_unique<win::DurableFile>(folder_->JournalPath());
            win::syncDirectory(folder_->path);
        }
        if (!journal_ || !journal_->append(JournalHeader(modelDirectory_, std::time(nullptr)))) {
            broken_ = true;
            return false;
        }
    }
    // A record only partly on disk ends the journal: every later change would stand behind it.
    broken_ = !journal_->append(line, sync);
    return !broken_;
}

std::optional<std::string> JournaledEffects::Relative(const std::string& path) const {
    if (path.size() <= simulatorDirectory_.size() || path.compare(0, simulatorDirectory_.size(), simulatorDirectory_) != 0)
        return std::nullopt;
    return path.substr(simulatorDirectory_.size());
}

JournaledEffects::SeenTarget JournaledEffects::LookAt(const std::string& target) {
    SeenTarget seen;
    seen.identity = win::fileIdentity(target);
    seen.exists = seen.identity || win::fileExists(target) || win::isSymbolicLink(target);
    seen.readOnly = seen.exists && win::isReadOnly(target);
    return seen;
}

std::vector<std::string> JournaledEffects::MissingFolders(std::string folder) const {
    std::vector<std::string> missing;
    // Nothing that long can be made; looking at each level of it would only take time.
    if (win::toNative(folder).size() >= PATH_MAX)
        return missing;
    while (Relative(folder) && !announcedFolders_.contains(folder) && !anythingAt(folder)) {
        missing.push_back(folder);
        std::string parent = FolderOf(folder);
        if (parent == folder)
            break;
        folder = std::move(parent);
    }
    std::ranges::reverse(missing);
    return missing;
}

bool JournaledEffects::AnnounceFolders(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (!Record(DirectoryRecord(*Relative(folder)), false))
            return false;
        announcedFolders_.insert(folder);
    }
    return !broken_;
}

std::optional<win::FileTime> JournaledEffects::LastWriteTime(const std::string& path) {
    return win::lastWriteTime(path);
}

void JournaledEffects::AnnounceCopies(const std::vector<IntendedCopy>& copies) {
    std::vector<std::string> kept; // targets whose old file got its second name
    std::string lastFolder;        // seen or announced already: script lines mostly share their folder
    for (const IntendedCopy& copy : copies) {
        const auto relative = Relative(copy.target);
        const auto sourceStamp = win::fileStamp(copy.source, win::Links::follow);
        if (!relative || !sourceStamp)
            continue; // the copy cannot be made and is left to fail
        const SeenTarget target = LookAt(copy.target);
        std::string key = targetKey(copy.target);
        // A second copy to a target is announced when made.
        if ((!target.exists && win::directoryExists(copy.target)) || announcedCopies_.contains(key))
            continue;
        if (std::string folder = FolderOf(copy.target); folder != lastFolder) {
            if (!AnnounceFolders(MissingFolders(folder)))
                return;
            lastFolder = std::move(folder);
        }
        const JournalFile file{nextFile_++, *relative, target.exists, target.readOnly, *sourceStamp, std::nullopt};
        if (!Record(FileRecord(file), false))
            return;
        announcedCopies_[key] = {file.number, *sourceStamp, target};
        if (target.exists && KeepOldFile(copy.target, folder_->BackupPath(file.number)))
            kept.push_back(std::move(key));
        else if (target.exists)
            announcedCopies_.erase(key); // its copy tries again on its own
    }
    // One commit for all the records and second names: no copy is made before it.
    if (journal_ && !(kept.empty() ? Commit() : CommitKept(folder_->FilesPath())))
        for (const std::string& key : kept)
            announcedCopies_.erase(key);
}

std::optional<std::uint32_t> JournaledEffects::TakeAnnounced(const std::string& target, const win::FileStamp& source) {
    const auto announced = announcedCopies_.extract(targetKey(target));
    if (announced.empty() || broken_)
        return std::nullopt;
    const AnnouncedCopy& copy = announced.mapped();
    if (copy.source != source || LookAt(target) != copy.target)
        return std::nullopt;
    return copy.number;
}

win::CreateDirectoryResult JournaledEffects::CreateDirectory(const std::string& dir) {
    if (!announcedFolders_.contains(dir)) {
        if (win::directoryExists(dir) || win::fileExists(dir))
            return win::CreateDirectoryResult::alreadyExists;
        // Above the simulator directory nothing is made: the journal could not take it back.
        if (!Relative(dir))
            return win::CreateDirectoryResult::failed;
        // It comes with the missing folders above it, which the install makes next. With none missing,
        // something stands in its place or the name is too long, and the system makes nothing.
        const std::vector<std::string> missing = MissingFolders(dir);
        if (!missing.empty() && !(AnnounceFolders(missing) && Commit()))
            return win::CreateDirectoryResult::failed;
    }
    if (broken_)
        return win::CreateDirectoryResult::failed;
    Step();
    return win::createDirectory(dir);
}

bool JournaledEffects::KeepOldFile(const std::string& file, const std::string& backup) {
    Step();
    // The journal's names are exact, so the new one is given natively: looked up case-insensitively it
    // would cost a search through a files folder that holds a name for every file replaced so far.
    const std::string nativeBackup = win::toNative(FolderOf(backup)) + "/" + backup.substr(backup.rfind('\\') + 1);
    // A second name keeps the old file without copying it; across file systems only a copy can.
    return ::link(win::toNative(file).c_str(), nativeBackup.c_str()) == 0 || win::copyFile(file, backup, true);
}

bool JournaledEffects::Commit() {
    broken_ = broken_ || !journal_->sync();
    return !broken_;
}

bool JournaledEffects::CommitKept(const std::string& folder) {
    return Commit() && win::syncDirectory(folder);
}

bool JournaledEffects::CopyFile(const std::string& source, const std::string& target) {
    const auto relative = Relative(target);
    const auto sourceStamp = win::fileStamp(source, win::Links::follow);
    if (!relative || !sourceStamp)
        return false; // the copy could not be made; nothing changes
    std::optional<std::uint32_t> number = TakeAnnounced(target, *sourceStamp);
    if (!number) {
        if (win::directoryExists(target))
            return false;
        const SeenTarget seen = LookAt(target);
        const JournalFile file{nextFile_++, *relative, seen.exists, seen.readOnly, *sourceStamp, std::nullopt};
        // A file to be replaced is synced with its second name.
        if (!Record(FileRecord(file), !file.existed))
            return false;
        if (file.existed && !(KeepOldFile(target, folder_->BackupPath(file.number)) && CommitKept(folder_->FilesPath())))
            return false;
        number = file.number;
    }
    Step();
    if (!win::copyFile(source, target, false))
        return false;
    // Tells the copy from a later one with the same stamp. It needs no sync of its own: without it the
    // stamp alone decides, and a later sync takes it along.
    if (const auto identity = win::fileIdentity(target))
        Record(MadeRecord(*number, *identity), false);
    return true;
}

void JournaledEffects::SetNormalAttributes(const std::string& target) {
    win::setFileAttributes(target, win::FILE_ATTRIBUTE_NORMAL);
}

bool JournaledEffects::WriteTextureList(const TextureListWrite& write) {
    const auto relative = Relative(write.path);
    if (!relative)
        return false;
    for (const TextureChange& change : write.changes)
        if (!Record(EntryRecord(change), false)) // synced with the list's record
            return false;
    const JournalTextureList list{*relative, write.oldSize, write.oldHash, write.bytes.size(),
                                  ContentHash(write.bytes)};
    if (!Record(TextureListRecord(list), false) || !KeepOldFile(write.path, folder_->TextureListBackupPath()) ||
        !CommitKept(folder_->path))
        return false;
    Step();
    const bool written = win::writeFileAtomic(write.path, write.bytes.data(), write.bytes.size());
    win::syncDirectory(FolderOf(write.path));
    return written;
}

#include "installer/journaled_effects.h"

#include "installer/journal_format.h"
#include "platform/win/file_attributes.h"
#include "platform/win/file_copy.h"
#include "platform/win/file_links.h"
#include "platform/win/file_system.h"

#include <ctime>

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

std::optional<win::FileTime> JournaledEffects::LastWriteTime(const std::string& path) {
    return win::lastWriteTime(path);
}

win::CreateDirectoryResult JournaledEffects::CreateDirectory(const std::string& dir) {
    if (win::directoryExists(dir) || win::fileExists(dir))
        return win::CreateDirectoryResult::alreadyExists;
    const auto relative = Relative(dir);
    // Above the simulator directory nothing is made: the journal could not take it back.
    if (!relative || !Record(DirectoryRecord(*relative)))
        return win::CreateDirectoryResult::failed;
    Step();
    const win::CreateDirectoryResult made = win::createDirectory(dir);
    if (made == win::CreateDirectoryResult::created)
        win::syncDirectory(FolderOf(dir));
    return made;
}

bool JournaledEffects::KeepOldFile(const std::string& file, const std::string& backup) {
    Step();
    // A second name keeps the old file without copying it; across file systems only a copy can.
    const bool kept = win::linkFile(file, backup) || win::copyFile(file, backup, true);
    // The record before it and the name go to the disk together, before the file is replaced.
    broken_ = broken_ || !journal_->sync();
    return kept && !broken_ && win::syncDirectory(FolderOf(backup));
}

bool JournaledEffects::CopyFile(const std::string& source, const std::string& target) {
    const auto relative = Relative(target);
    const auto sourceStamp = win::fileStamp(source, win::Links::follow);
    if (!relative || !sourceStamp || win::directoryExists(target))
        return false; // the copy could not be made; nothing changes
    JournalFile file;
    file.number = nextFile_++;
    file.path = *relative;
    file.existed = win::fileExists(target) || win::isSymbolicLink(target);
    file.readOnly = file.existed && win::isReadOnly(target);
    file.installed = *sourceStamp;
    // A file to be replaced is synced with its second name.
    if (!Record(FileRecord(file), !file.existed))
        return false;
    if (file.existed && !KeepOldFile(target, folder_->BackupPath(file.number)))
        return false;
    Step();
    if (!win::copyFile(source, target, false))
        return false;
    // Tells the copy from a later one with the same stamp. It needs no sync of its own: without it the
    // stamp alone decides, and the next record's sync takes it along.
    if (const auto identity = win::fileIdentity(target))
        Record(MadeRecord(file.number, *identity), false);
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
    if (!Record(TextureListRecord(list)) || !KeepOldFile(write.path, folder_->TextureListBackupPath()))
        return false;
    Step();
    const bool written = win::writeFileAtomic(write.path, write.bytes.data(), write.bytes.size());
    win::syncDirectory(FolderOf(write.path));
    return written;
}

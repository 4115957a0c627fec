/*
 * Answers the install from two layers: first the changes this run has pretended to make, then the
 * real tree, which is only read. A predicted success is recorded, so a later call can build on it,
 * for example a folder inside one that exists only in folders_.
 */
#include "installer/dry_run_effects.h"

#include "installer/journaled_effects.h"
#include "platform/win/file_attributes.h"
#include "platform/win/file_links.h"
#include "platform/win/file_stamp.h"
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"

#include <unistd.h>

std::string DryRunEffects::Key(const std::string& path) { return win::toNative(path); }

bool DryRunEffects::FolderThere(const std::string& dir) const {
    return folders_.contains(Key(dir)) || win::directoryExists(dir);
}

std::optional<win::FileTime> DryRunEffects::LastWriteTime(const std::string& path) {
    // A predicted copy hides the real file, so a second entry for the same target is compared with
    // the time of the first copy.
    if (const auto copy = copies_.find(Key(path)); copy != copies_.end())
        return copy->second;
    return win::lastWriteTime(path);
}

win::CreateDirectoryResult DryRunEffects::CreateDirectory(const std::string& dir) {
    // A file of that name also counts as existing. The caller goes on, and CopyFile then fails
    // because FolderThere finds no folder.
    if (FolderThere(dir) || win::fileExists(dir) || copies_.contains(Key(dir)))
        return win::CreateDirectoryResult::alreadyExists;
    const std::string parent = FolderOf(dir);
    if (parent == dir || !FolderThere(parent))
        return win::CreateDirectoryResult::failed;
    folders_.insert(Key(dir));
    return win::CreateDirectoryResult::created;
}

bool DryRunEffects::CopyFile(const std::string& source, const std::string& target) {
    const auto sourceStamp = win::fileStamp(source, win::Links::follow);
    if (!sourceStamp || !win::canOpenForReading(source) || !FolderThere(FolderOf(target)) || FolderThere(target))
        return false;
    const std::string key = Key(target);
    // A target already copied in this run skips these checks, which look at the old file on disk.
    if (!copies_.contains(key) && (win::fileExists(target) || win::isSymbolicLink(target))) {
        if (!win::fileStamp(target, win::Links::follow))
            return false; // not a regular file
        if (win::isReadOnly(target) && !madeWritable_.contains(key))
            return false;
    }
    copies_[key] = sourceStamp->lastWrite;
    return true;
}

void DryRunEffects::SetNormalAttributes(const std::string& target) { madeWritable_.insert(Key(target)); }

bool DryRunEffects::WriteTextureList(const TextureListWrite& write) {
    // Judged by existence and write permission of the file and its folder; the new content plays
    // no part.
    return win::fileExists(write.path) && ::access(win::toNative(write.path).c_str(), W_OK) == 0 &&
           ::access(win::toNative(FolderOf(write.path)).c_str(), W_OK) == 0;
}

/*
 * Takes back the newest install of a model by holding its journal against the files as they are
 * now. Uninstall walks the journal folders from the back, collects those of other models as later
 * installs and stops at the first one of this model. That journal is checked in full before
 * anything changes; then Undo reverts files, directories and texture list in that order, and the
 * journal folder goes last. What no longer matches the install stays, and what it had replaced
 * passes to a later install's journal if one fits.
 */
#include "installer/uninstall.h"

#include "installer/install_job.h"
#include "installer/journal_format.h"
#include "installer/journaled_effects.h"
#include "installer/relative_path.h"
#include "installer/texture_list_block.h"
#include "platform/win/directory_listing.h"
#include "platform/win/durable_file.h"
#include "platform/win/file_attributes.h"
#include "platform/win/file_links.h"
#include "platform/win/file_stamp.h"
#include "platform/win/file_system.h"
#include "platform/win/folder_lock.h"

#include <algorithm>
#include <set>

namespace {

constexpr std::uint64_t maxJournalBytes = std::uint64_t{64} << 20;
constexpr std::string_view blockSeparator = "\n\t\t";

// The folder gives the backup paths, the journal the records; later installs' journals are edited
// in memory and written back to the same folder.
struct LoadedJournal {
    JournalFolder folder;
    Journal journal;
};

// No part below the simulator directory may be a symbolic link: the change would land elsewhere.
bool passesNoLink(const std::string& simulatorDirectory, std::string_view relative, bool lastToo) {
    // For "A\B\c.dds" this tests A, then A\B, and the whole path only with lastToo. The strings
    // are joined as they are, so the separator after the simulator directory must already be
    // there.
    for (std::size_t end = relative.find('\\'); ; end = relative.find('\\', end + 1)) {
        const bool last = end == std::string_view::npos;
        if ((!last || lastToo) &&
            win::isSymbolicLink(simulatorDirectory + std::string(relative.substr(0, last ? relative.size() : end))))
            return false;
        if (last)
            return true;
    }
}

// Why the journal may not be followed; empty when it may.
std::string refusalOf(const std::string& simulatorDirectory, const LoadedJournal& loaded) {
    const JournalFolder& folder = loaded.folder;
    const Journal& journal = loaded.journal;
    if (win::isSymbolicLink(RuvindaFolder(simulatorDirectory)) || win::isSymbolicLink(JournalsFolder(simulatorDirectory)) ||
        win::isSymbolicLink(folder.path) || win::isSymbolicLink(folder.FilesPath()))
        return "der Protokollordner ist ein Verweis";
    // Directories are checked to their last part. For files that part is left to RevertFile, which
    // keeps a link it finds there.
    auto check = [&](const std::string& path, bool lastToo) -> std::string {
        if (!StaysInside(path))
            return "der Pfad " + path + " führt aus Vantrel hinaus";
        if (!passesNoLink(simulatorDirectory, path, lastToo))
            return "der Pfad " + path + " führt über einen Verweis";
        return {};
    };
    for (const std::string& dir : journal.directories)
        if (std::string why = check(dir, true); !why.empty())
            return why;
    std::set<std::uint32_t> numbers;
    for (const JournalFile& file : journal.files) {
        if (std::string why = check(file.path, false); !why.empty())
            return why;
        // Backups are named by number, so two files sharing one would share a backup, and the
        // first move would take it from the second.
        if (!numbers.insert(file.number).second)
            return "die Nummer " + std::to_string(file.number) + " steht zweimal";
        const std::string backup = folder.BackupPath(file.number);
        // A missing backup passes here; RevertFile deals with it.
        if (win::isSymbolicLink(backup) || win::directoryExists(backup))
            return "die gesicherte Datei " + std::to_string(file.number) + " ist keine Datei";
    }
    if (journal.textureList) {
        if (std::string why = check(journal.textureList->path, false); !why.empty())
            return why;
        const std::string backup = folder.TextureListBackupPath();
        if (win::isSymbolicLink(backup) || win::directoryExists(backup))
            return "die gesicherte Texturliste ist keine Datei";
    }
    return {};
}

// The directory is synced so that the rename lasts; a failed sync counts as a failed move. The
// rename has to replace an existing file, since backups go back over the installed ones.
bool moveInto(const std::string& from, const std::string& to) {
    return win::renameFile(from, to) && win::syncDirectory(FolderOf(to));
}

// Used for one Run. It edits the later journals it was given and adds to the caller's report,
// which must outlive it.
class Undo {
public:
    Undo(std::string simulatorDirectory, std::string modelDirectory, std::vector<LoadedJournal> later,
         UninstallReport& report)
        : simulatorDirectory_(std::move(simulatorDirectory)), modelDirectory_(std::move(modelDirectory)),
          later_(std::move(later)), report_(report) {}

    void Run(const LoadedJournal& loaded) {
        // Set first: the backup paths in all later steps come from this folder.
        folder_ = loaded.folder;
        const Journal& journal = loaded.journal;
        // Files go before directories, because a directory can be removed only once it is empty.
        for (auto file = journal.files.rbegin(); file != journal.files.rend(); ++file)
            RevertFile(*file);
        std::vector<std::string> left;
        for (auto dir = journal.directories.rbegin(); dir != journal.directories.rend(); ++dir) {
            if (win::removeDirectory(simulatorDirectory_ + *dir))
                win::syncDirectory(FolderOf(simulatorDirectory_ + *dir));
            else if (win::directoryExists(simulatorDirectory_ + *dir))
                left.insert(left.begin(), *dir);
        }
        HandOverDirectories(left);
        if (journal.textureList)
            RevertTextureList(*journal.textureList, journal.entries);
    }

private:
    void RevertFile(const JournalFile& file) {
        const std::string target = simulatorDirectory_ + file.path;
        const std::string backup = folder_.BackupPath(file.number);
        const auto current = win::fileStamp(target);
        const auto old = win::fileStamp(backup);
        // The stamp must match and, where the journal recorded one, the identity too; an equal
        // stamp alone does not make another file ours.
        const bool ours = current && *current == file.installed &&
                          (!file.identity || win::fileIdentity(target) == file.identity);
        if (file.existed && !old)
            return; // killed before the old file was kept: it never left its place
        if (ours) {
            // A replaced file comes back by moving its backup over the installed one; a file that
            // was new is deleted.
            const bool back = file.existed ? moveInto(backup, target)
                                           : win::deleteFile(target) && win::syncDirectory(FolderOf(target));
            if (!back)
                report_.failed.push_back(target);
            return;
        }
        // old is set here whenever existed is, because the case without a backup has returned
        // above.
        if (file.existed && current && *current == *old) {
            // The copy never replaced it (it failed, or a kill came first); only its attributes changed.
            if (file.readOnly)
                win::setFileAttributes(target, win::FILE_ATTRIBUTE_READONLY);
            return;
        }
        // Not reached only when the install created the file and nothing is there any more. A
        // replaced file that has since vanished still counts as kept, and its backup is still
        // handed on.
        if (current || win::isSymbolicLink(target) || win::directoryExists(target) || file.existed) {
            report_.kept.push_back(target);
            HandOverFile(file);
        }
    }

    // A later install replaced what this one made: what this one replaced is now that install's to restore.
    void HandOverFile(const JournalFile& file) {
        // later_ holds the nearest later install first and the search ends at the first match.
        // With installs 1, 2 and 3 of one file, taking back 1 changes the backup of 2; that of 3
        // still holds the file of 2.
        for (LoadedJournal& later : later_) {
            for (JournalFile& theirs : later.journal.files) {
                if (theirs.path != file.path || !theirs.existed)
                    continue;
                const std::string theirBackup = later.folder.BackupPath(theirs.number);
                // Their backup is this install's file; the older one takes its place.
                if (file.existed) {
                    theirs.readOnly = file.readOnly;
                    if (moveInto(folder_.BackupPath(file.number), theirBackup))
                        Rewrite(later);
                } else {
                    // There was no file before either install, so theirs becomes a new file. The
                    // journal is written before the backup goes: a journal still saying existed
                    // without a backup would make RevertFile leave the file in place.
                    theirs.existed = false;
                    theirs.readOnly = false;
                    if (Rewrite(later))
                        win::deleteFile(theirBackup);
                }
                return;
            }
        }
    }

    // Folders that still hold a later install's files go when that install is taken back, after its own.
    void HandOverDirectories(const std::vector<std::string>& dirs) {
        // Counts the directories given to each later install, so that they stand in front of its
        // own in their old order. With A and A\B handed to a journal listing A\B\C, the list
        // becomes A, A\B, A\B\C, and the backward walk in Run removes the innermost first.
        std::vector<std::size_t> handed(later_.size(), 0);
        for (const std::string& dir : dirs) {
            const std::string below = dir + "\\";
            for (std::size_t i = 0; i < later_.size(); ++i) {
                Journal& theirs = later_[i].journal;
                if (!std::ranges::any_of(theirs.files, [&](const JournalFile& f) { return f.path.starts_with(below); }))
                    continue;
                theirs.directories.insert(theirs.directories.begin() + static_cast<std::ptrdiff_t>(handed[i]++), dir);
                break;
            }
        }
        for (std::size_t i = 0; i < later_.size(); ++i)
            if (handed[i] > 0)
                Rewrite(later_[i]);
    }

    void RevertTextureList(const JournalTextureList& record, const std::vector<TextureChange>& entries) {
        const std::string path = simulatorDirectory_ + record.path;
        // The lock is held until the method returns, over reading, changing and writing.
        const std::string backup = folder_.TextureListBackupPath();
        // An install merging meanwhile would lose its entries, or put back the ones taken out here.
        const win::FolderLock lock(FolderOf(path), InstallJob::listLockPatience);
        if (!lock.isHeld()) {
            report_.failed.push_back(path);
            return;
        }
        const auto bytes = win::readFile(path, InstallJob::maxTextureListBytes);
        if (!bytes) {
            report_.failed.push_back(path);
            return;
        }
        const std::string_view file(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        const std::uint64_t hash = ContentHash(file);
        // Size and hash show that nobody has touched the list since, so the old one can go back
        // whole. Without its backup, which HandOverEntry may have deleted, the entries are
        // reverted one by one.
        const bool asWritten = file.size() == record.newSize && hash == record.newHash;
        if (asWritten && win::fileStamp(backup)) {
            if (!moveInto(backup, path))
                report_.failed.push_back(path);
            return;
        }
        if (file.size() == record.oldSize && hash == record.oldHash)
            return; // the new list never reached the disk
        InstallJob job(modelDirectory_);
        TextureListText& list = job.TextureList();
        list.Assign(NormaliseTextureList(file));
        bool changed = false;
        // Backwards, so that several changes to one id are undone from the last to the first.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            const auto place = FindTextureBlock(list, entry->id);
            const std::optional<std::string> now =
                place ? std::optional(list.Substr(place->start, place->end - place->start)) : std::nullopt;
            // A missing block matches only if the entry records none afterwards either.
            if (now != entry->after) {
                report_.kept.push_back("Textur " + std::to_string(entry->id));
                HandOverEntry(*entry);
                continue;
            }
            changed = true;
            // Three cases: a changed block is exchanged in place, an added one is erased, a
            // removed one is inserted again.
            if (place && entry->before) {
                list.Erase(place->start, place->end - place->start);
                list.Insert(place->start, *entry->before);
            } else if (place) {
                // The separator goes with the block only if it follows directly. A block from 100
                // to 160 takes 63 characters with it, or 60 when other text comes next.
                const bool separated = list.Substr(place->end, blockSeparator.size()) == blockSeparator;
                list.Erase(place->start, place->end - place->start + (separated ? blockSeparator.size() : 0));
            } else if (entry->before) {
                const std::size_t at = job.FindInsertPosition(entry->id, job.LastTextureId(), false);
                list.Insert(at, *entry->before + std::string(blockSeparator));
            }
        }
        // With every entry kept, the file on disk is not written at all.
        if (!changed)
            return;
        const std::string out = TextureListFile(list);
        if (win::isReadOnly(path) || !win::writeFileAtomic(path, out.data(), out.size()))
            report_.failed.push_back(path);
    }

    // A later install fits if it started from the text this one left. If this one turned A into B
    // and the later one B into C, the later record now says A into C. Should no other entry
    // change, the list still matches the later install's hash, so its backup would otherwise be
    // moved back whole.
    void HandOverEntry(const TextureChange& entry) {
        for (LoadedJournal& later : later_) {
            for (TextureChange& theirs : later.journal.entries) {
                if (theirs.id != entry.id || theirs.before != entry.after)
                    continue;
                theirs.before = entry.before;
                // Its list as written still holds this install's entry: only entry by entry is right now.
                win::deleteFile(later.folder.TextureListBackupPath());
                Rewrite(later);
                return;
            }
        }
    }

    // Writes the whole journal as it stands in memory, including earlier hand-overs; the atomic
    // write leaves either the old or the new text.
    static bool Rewrite(const LoadedJournal& later) {
        const std::string text = JournalText(later.journal);
        return win::writeFileAtomic(later.folder.JournalPath(), text.data(), text.size());
    }

    std::string simulatorDirectory_;
    std::string modelDirectory_;
    // In the order of the journal folders, nearest later install first.
    std::vector<LoadedJournal> later_;
    UninstallReport& report_;
    JournalFolder folder_;
};

// The journal is deleted after the backups, so a run cut off in between finds it again. Removing a
// directory fails while something is in it, which keeps the shared folders as long as other
// journals exist. Failures here do not reach the report.
void removeJournalFolder(const std::string& simulatorDirectory, const JournalFolder& folder) {
    for (const std::string& name : win::listDirectory(folder.FilesPath()))
        win::deleteFile(folder.FilesPath() + "\\" + name);
    win::removeDirectory(folder.FilesPath());
    win::deleteFile(folder.TextureListBackupPath());
    win::deleteFile(folder.JournalPath());
    win::removeDirectory(folder.path);
    // The folders of the journals go with the last journal.
    if (win::removeDirectory(JournalsFolder(simulatorDirectory)))
        win::removeDirectory(RuvindaFolder(simulatorDirectory));
    win::syncDirectory(JournalsFolder(simulatorDirectory));
    win::syncDirectory(simulatorDirectory);
}

} // namespace

std::optional<Journal> ReadJournal(const JournalFolder& folder) {
    const auto bytes = win::readFile(folder.JournalPath(), maxJournalBytes);
    if (!bytes)
        return std::nullopt;
    return ParseJournal(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

UninstallReport Uninstall(const std::string& simulatorDirectory, const std::string& modelDirectory) {
    UninstallReport report;
    const std::vector<JournalFolder> folders = ListJournalFolders(simulatorDirectory);
    std::vector<LoadedJournal> later;
    // Walking backwards and inserting at the front keeps later in folder order.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        auto journal = ReadJournal(*folder);
        if (!journal)
            continue; // not a journal, or one cut off before its first change
        if (journal->model != modelDirectory) {
            // A later journal takes over what this install replaced; one behind a link could take it out of the tree.
            if (!win::isSymbolicLink(folder->path) && !win::isSymbolicLink(folder->FilesPath()))
                later.insert(later.begin(), {*folder, std::move(*journal)});
            continue;
        }
        LoadedJournal loaded{*folder, std::move(*journal)};
        report.journal = folder->path;
        report.refusal = refusalOf(simulatorDirectory, loaded);
        if (!report.refusal.empty()) {
            report.result = UninstallReport::Result::refused;
            return report;
        }
        // later is moved away here, so the loop must not go on after this.
        Undo(simulatorDirectory, modelDirectory, std::move(later), report).Run(loaded);
        removeJournalFolder(simulatorDirectory, *folder);
        // Also the result when items were kept or failed; the caller has to look at both lists.
        report.result = UninstallReport::Result::done;
        return report;
    }
    return report;
}

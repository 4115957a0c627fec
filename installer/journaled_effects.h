#pragma once
#include "installer/install_effects.h"
#include "installer/journal_folder.h"
#include "platform/win/durable_file.h"
#include "platform/win/file_stamp.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The real install's changes, each announced in the install's journal and synced before it is made.
// A replaced file is not copied aside: a second name for it in the journal keeps it, and the copy
// then renames the new file over the old name. The copies announced before the first is made (with
// their folders and the second names of the files they replace) go to the disk with one commit, so
// that each copy needs no record synced of its own; a copy that was not announced, or whose target
// or source changed since, is announced and synced on its own. The journal is made with the first
// record; when it cannot be written, no change is made and the step fails.
class JournaledEffects : public InstallEffects {
public:
    JournaledEffects(std::string simulatorDirectory, std::string modelDirectory);

    std::optional<win::FileTime> LastWriteTime(const std::string& path) override;
    void AnnounceCopies(const std::vector<IntendedCopy>& copies) override;
    win::CreateDirectoryResult CreateDirectory(const std::string& dir) override;
    bool CopyFile(const std::string& source, const std::string& target) override;
    void SetNormalAttributes(const std::string& target) override;
    bool WriteTextureList(const TextureListWrite& write) override;

    // The journal folder, once a change was made.
    const std::optional<JournalFolder>& Folder() const { return folder_; }

    // Called before each write to the disk (journal record, folder, kept file, copy, list), so that a
    // test can end the process there as a kill would.
    void SetStepHook(std::function<void()> hook) { stepHook_ = std::move(hook); }

private:
    // What a target was when its copy was announced.
    struct SeenTarget {
        bool exists = false;
        bool readOnly = false;
        std::optional<std::uint64_t> identity; // the file kept as files\<n>
        friend bool operator==(const SeenTarget&, const SeenTarget&) = default;
    };
    struct AnnouncedCopy {
        std::uint32_t number = 0;
        win::FileStamp source;
        SeenTarget target;
    };

    bool Record(const std::string& line, bool sync = true);
    // The part of a path below the simulator directory; nothing for a path outside it.
    std::optional<std::string> Relative(const std::string& path) const;
    static SeenTarget LookAt(const std::string& target);
    // The folder and those above it, up to the first that exists or was announced, outermost first.
    std::vector<std::string> MissingFolders(std::string folder) const;
    bool AnnounceFolders(const std::vector<std::string>& folders);
    // The announced copy to the target, taken; nothing when its target or source changed since.
    std::optional<std::uint32_t> TakeAnnounced(const std::string& target, const win::FileStamp& source);
    // A second name in the journal for a file about to be replaced; on the disk only with CommitKept.
    bool KeepOldFile(const std::string& file, const std::string& backup);
    // The records written so far go to the disk; with CommitKept also the names kept in `folder`.
    bool Commit();
    bool CommitKept(const std::string& folder);
    void Step() const {
        if (stepHook_)
            stepHook_();
    }

    std::string simulatorDirectory_;
    std::string modelDirectory_;
    std::optional<JournalFolder> folder_;
    std::unique_ptr<win::DurableFile> journal_;
    bool broken_ = false;
    std::uint32_t nextFile_ = 1;
    std::set<std::string> announcedFolders_;               // as the install names them
    std::map<std::string, AnnouncedCopy> announcedCopies_; // by the target's name, in any case and spelling
    std::function<void()> stepHook_;
};

// The folder of a Windows-style path: everything before its last backslash.
std::string FolderOf(const std::string& path);

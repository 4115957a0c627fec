#pragma once
#include "installer/install_effects.h"
#include "installer/journal_folder.h"
#include "platform/win/durable_file.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The real install's changes, each announced in the install's journal and synced before it is made.
// A replaced file is not copied aside: a second name for it in the journal keeps it, and the copy
// then renames the new file over the old name. The journal is made with the first change; when it
// cannot be written, no change is made and the step fails.
class JournaledEffects : public InstallEffects {
public:
    JournaledEffects(std::string simulatorDirectory, std::string modelDirectory);

    std::optional<win::FileTime> LastWriteTime(const std::string& path) override;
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
    bool Record(const std::string& line, bool sync = true);
    // The part of a path below the simulator directory; nothing for a path outside it.
    std::optional<std::string> Relative(const std::string& path) const;
    bool KeepOldFile(const std::string& file, const std::string& backup);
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
    std::function<void()> stepHook_;
};

// The folder of a Windows-style path: everything before its last backslash.
std::string FolderOf(const std::string& path);

#pragma once
#include "installer/install_effects.h"

#include <map>
#include <set>
#include <string>

// The dry run's changes: none. It keeps what the run would have made so far (folders, copies, files
// made writable) over the tree as it is, and predicts each change from what it can see without
// writing: a copy needs a readable regular source and a folder to go into, and fails on a read-only
// or irregular target; a folder needs its parent.
class DryRunEffects : public InstallEffects {
public:
    std::optional<win::FileTime> LastWriteTime(const std::string& path) override;
    win::CreateDirectoryResult CreateDirectory(const std::string& dir) override;
    bool CopyFile(const std::string& source, const std::string& target) override;
    void SetNormalAttributes(const std::string& target) override;
    bool WriteTextureList(const TextureListWrite& write) override;

private:
    bool FolderThere(const std::string& dir) const;
    // Paths are kept as the system names them, so that two spellings of one file are one.
    static std::string Key(const std::string& path);

    std::set<std::string> folders_;
    std::map<std::string, win::FileTime> copies_; // target -> the time the copy would carry
    std::set<std::string> madeWritable_;
};

#pragma once
#include "installer/texture_change.h"
#include "platform/win/directory.h"
#include "platform/win/file_times.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The texture list as the merge would leave it, with what it found and what it changed.
struct TextureListWrite {
    std::string path;
    std::string bytes;             // the new file
    std::uint64_t oldSize = 0;     // the file as read
    std::uint64_t oldHash = 0;
    std::vector<TextureChange> changes;
};

// A copy the install is about to make.
struct IntendedCopy {
    std::string source;
    std::string target;
};

// Every change an install makes to the simulator tree, and every look at the tree that depends on
// the changes made so far. The install decides; these do. The real install journals and does the
// work; the dry run only predicts it, so that both follow the same decisions.
class InstallEffects {
public:
    virtual ~InstallEffects() = default;
    virtual std::optional<win::FileTime> LastWriteTime(const std::string& path) = 0;
    // The copies the install will make without asking, named before the first of them, so that the
    // journal can announce them all at once. Changes nothing the install can see; any of them may
    // still fail or not be reached.
    virtual void AnnounceCopies(const std::vector<IntendedCopy>&) {}
    // One level, as win::createDirectory.
    virtual win::CreateDirectoryResult CreateDirectory(const std::string& dir) = 0;
    virtual bool CopyFile(const std::string& source, const std::string& target) = 0;
    virtual void SetNormalAttributes(const std::string& target) = 0;
    virtual bool WriteTextureList(const TextureListWrite& write) = 0;
};

#pragma once
#include "installer/install_script_reader.h"
#include "installer/texture_list_text.h"

#include <cstdint>
#include <string>
#include <string_view>

class ProgressControl;
class QWidget;

using InstallStatus = std::int32_t;
inline constexpr InstallStatus S_OK = 0;
inline constexpr InstallStatus E_FAIL = static_cast<InstallStatus>(0x80004005u);
inline bool Succeeded(InstallStatus status) {
    return status >= 0;
}

// The texture list as loaded: words joined, a tab after each ending in ')' or '{', a line break and
// two tabs after each ending in '}'.
std::string NormaliseTextureList(std::string_view file);

// One installation run: created for one press of "Installieren".
class InstallJob {
public:
    // modelDirectory without a trailing backslash; messageOwner owns the messages and questions.
    explicit InstallJob(std::string modelDirectory, QWidget* messageOwner = nullptr);
    virtual ~InstallJob() = default;

    InstallStatus LocateSimulator();
    virtual InstallStatus Install(ProgressControl& progress);

    bool InstallFiles();
    bool IsTargetNewer(const std::string& target, const std::string& source);
    bool EnsureDirectoryFor(std::string_view path);

    bool MergeTextureScript();
    // One entry "<number>>><block>" of the texture section into the list in memory.
    void MergeTextureEntry(std::string_view entry);
    bool LoadTextureList();
    bool SaveTextureList();
    int LastTextureId() const;
    std::size_t FindInsertPosition(int id, int last, bool replace);
    std::size_t BlockEnd(std::size_t start) const;

    const std::string& SimulatorDirectory() const { return simulatorDirectory_; }
    const std::string& ModelDirectory() const { return modelDirectory_; }
    const std::string& TextureListPath() const { return textureListPath_; }
    void SetTextureListPath(std::string path) { textureListPath_ = std::move(path); }
    InstallScriptReader& ScriptReader() { return scriptReader_; }
    TextureListText& TextureList() { return textureListText_; }

    // The largest texture list read; a bigger one counts as unreadable and is left alone.
    static constexpr std::uint64_t maxTextureListBytes = std::uint64_t{256} << 20;

private:
    std::string simulatorDirectory_; // ends with a backslash once located
    InstallScriptReader scriptReader_;
    std::string modelDirectory_;
    std::string textureListPath_;
    TextureListText textureListText_;
    QWidget* messageOwner_;
};

#pragma once
#include "installer/install_effects.h"
#include "installer/install_plan.h"
#include "installer/install_script_reader.h"
#include "installer/texture_list_text.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// One installation run: created for one press of "Installieren". Every change to the simulator tree
// goes through its effects, the journaled ones unless a dry run sets its own; either way the run
// notes its plan.
class InstallJob {
public:
    // modelDirectory without a trailing backslash; messageOwner owns the messages and questions.
    explicit InstallJob(std::string modelDirectory, QWidget* messageOwner = nullptr);
    virtual ~InstallJob() = default;

    InstallStatus LocateSimulator();
    virtual InstallStatus Install(ProgressControl& progress);

    bool InstallFiles();
    bool IsTargetNewer(const std::string& target, const std::string& source);
    TargetState CompareTarget(const std::string& target, const std::string& source);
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
    const std::vector<TextureChange>& TextureChanges() const { return textureChanges_; }

    void SetEffects(std::unique_ptr<InstallEffects> effects) { effects_ = std::move(effects); }
    // How long a change of the texture list waits for another run to finish with it.
    static constexpr std::chrono::milliseconds listLockPatience = std::chrono::minutes(1);
    void SetListLockPatience(std::chrono::milliseconds patience) { listLockPatience_ = patience; }
    InstallEffects& Effects();
    const InstallPlan& Plan() const { return plan_; }

    // The largest texture list read; a bigger one counts as unreadable and is left alone.
    static constexpr std::uint64_t maxTextureListBytes = std::uint64_t{256} << 20;

private:
    std::string simulatorDirectory_; // ends with a backslash once located
    InstallScriptReader scriptReader_;
    std::string modelDirectory_;
    std::string textureListPath_;
    TextureListText textureListText_;
    QWidget* messageOwner_;
    std::unique_ptr<InstallEffects> effects_;
    InstallPlan plan_;
    std::vector<TextureChange> textureChanges_;
    std::uint64_t loadedListSize_ = 0;
    std::uint64_t loadedListHash_ = 0;
    std::chrono::milliseconds listLockPatience_ = listLockPatience;
};

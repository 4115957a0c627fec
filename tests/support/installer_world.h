#pragma once
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <string>

// A Wine prefix with a registry and drive C:, a simulator installed on it and a model folder, all in
// one temporary folder. WINEPREFIX points at the prefix while the object lives.
class InstallerWorld {
public:
    InstallerWorld();
    ~InstallerWorld();

    // system.reg holding the simulator's key with this AppPath value line (already escaped);
    // registryText replaces the whole file.
    void registerSimulator(const std::string& escapedAppPath = R"(C:\\Programme\\Vantrel\\Vantrel.exe)");
    void writeRegistry(const std::string& registryText) const;

    std::filesystem::path writeModel(const std::string& relative, const std::string& content) const;
    std::filesystem::path writeSimulator(const std::string& relative, const std::string& content) const;
    std::string readSimulator(const std::string& relative) const;

    const std::filesystem::path& prefix() const { return prefix_; }
    const std::filesystem::path& simulator() const { return simulator_; } // native
    const std::filesystem::path& model() const { return model_; }         // native
    std::string modelDirectory() const;                                   // Windows-style
    static constexpr const char* simulatorDirectory = "C:\\Programme\\Vantrel\\";

private:
    TempDir root_;
    std::filesystem::path prefix_, simulator_, model_;
    std::string savedPrefix_;
    bool hadPrefix_ = false;
};

std::string readNative(const std::filesystem::path& file);

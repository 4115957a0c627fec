/*
 * Builds a throwaway Wine prefix and a model folder on disk for installer tests. The constructor
 * makes the folders, the drive link and the environment change. A test then fills in a registry
 * and files in whatever order it needs and reads the results back. There is no system.reg until
 * registerSimulator or writeRegistry is called.
 */
#include "tests/support/installer_world.h"

#include "platform/win/native_path.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

InstallerWorld::InstallerWorld() {
    prefix_ = root_.path() / "prefix";
    simulator_ = prefix_ / "drive_c" / "Programme" / "Vantrel";
    model_ = root_.path() / "Modell";
    std::filesystem::create_directories(simulator_);
    std::filesystem::create_directories(model_);
    std::filesystem::create_directories(prefix_ / "dosdevices");
    // The target is relative to dosdevices, so "c:" leads to this prefix's own drive_c wherever
    // the temporary folder lies.
    std::filesystem::create_directory_symlink("../drive_c", prefix_ / "dosdevices" / "c:");
    // The old value is copied because setenv may invalidate the pointer from getenv. The separate
    // flag lets the destructor tell a variable that was unset from one set to an empty string.
    if (const char* old = std::getenv("WINEPREFIX")) {
        hadPrefix_ = true;
        savedPrefix_ = old;
    }
    setenv("WINEPREFIX", prefix_.c_str(), 1);
}

InstallerWorld::~InstallerWorld() {
    hadPrefix_ ? setenv("WINEPREFIX", savedPrefix_.c_str(), 1) : unsetenv("WINEPREFIX");
}

void InstallerWorld::registerSimulator(const std::string& escapedAppPath) {
    // Four backslashes in a literal leave two in the file, the escaped form of one. The path is
    // inserted unchanged, so its backslashes must arrive doubled.
    writeRegistry("WINE REGISTRY Version 2\n"
                  ";; All keys relative to \\\\Machine\n\n"
                  "#arch=win32\n\n"
                  "[Software\\\\Classes\\\\Software\\\\Querwerk\\\\VTRX] 1700000000\n"
                  "#time=1d9a1b2c3d4e5f6\n"
                  "\"AppPath\"=\"" +
                  escapedAppPath + "\"\n");
}

void InstallerWorld::writeRegistry(const std::string& registryText) const {
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // test goes on.
    std::ofstream(prefix_ / "system.reg", std::ios::binary) << registryText;
}

namespace {

std::filesystem::path writeBelow(const std::filesystem::path& folder, const std::string& relative,
                                 const std::string& content) {
    const std::filesystem::path file = folder / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

} // namespace

std::filesystem::path InstallerWorld::writeModel(const std::string& relative,
                                                 const std::string& content) const {
    return writeBelow(model_, relative, content);
}

std::filesystem::path InstallerWorld::writeSimulator(const std::string& relative,
                                                     const std::string& content) const {
    return writeBelow(simulator_, relative, content);
}

std::string InstallerWorld::readSimulator(const std::string& relative) const {
    return readNative(simulator_ / relative);
}

std::string InstallerWorld::modelDirectory() const {
    return win::fromNative(model_.string());
}

std::string readNative(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    // A missing file and an empty one both give an empty string.
    out << in.rdbuf();
    return out.str();
}

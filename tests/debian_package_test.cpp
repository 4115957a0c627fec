// The Debian package that `cpack -G DEB` makes from this build tree: what it holds, what it depends
// on, and that its programs run from where it puts them.
#include "tests/support/picture_files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

std::string shellQuoted(const std::filesystem::path& path) {
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            result.push_back(line);
    return result;
}

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\n");
    const auto last = text.find_last_not_of(" \t\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The package names of a Depends field: alternatives count each, versions are dropped.
std::set<std::string> dependencyNames(const std::string& field) {
    std::set<std::string> names;
    std::string item;
    std::istringstream in(field);
    while (std::getline(in, item, ','))
        for (std::istringstream alternatives(item); std::getline(alternatives, item, '|');)
            names.insert(trimmed(item.substr(0, item.find('('))));
    return names;
}

// The packages owning the shared libraries a program names itself (not those they bring along), as
// the dynamic loader finds them.
std::set<std::string> packagesOfLinkedLibraries(const std::filesystem::path& program) {
    std::set<std::string> packages;
    const ProgramRun needed = runInBuildFolder("objdump -p " + shellQuoted(program) + " | awk '$1 == \"NEEDED\" {print $2}'");
    // ldd lists the dynamic loader by its path alone (a program using thread-local storage names it).
    const ProgramRun found = runInBuildFolder(
        "ldd " + shellQuoted(program) +
        " | awk '$2 == \"=>\" {print $1, $3} $1 ~ /^\\// {n = split($1, part, \"/\"); print part[n], $1}'");
    EXPECT_EQ(needed.status, 0);
    EXPECT_FALSE(needed.out.empty());
    std::map<std::string, std::string> paths;
    for (const std::string& line : lines(found.out))
        paths[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    for (const std::string& library : lines(needed.out)) {
        if (!paths.contains(library)) {
            ADD_FAILURE() << library << " is not found";
            continue;
        }
        // The package database names a file by the path its package installed, which on a merged
        // /usr may be either the path the loader reports or the one it leads to.
        std::string owner;
        for (const std::filesystem::path& path : {std::filesystem::path(paths[library]), std::filesystem::canonical(paths[library])})
            if (owner.empty())
                owner = trimmed(runInBuildFolder("dpkg -S " + shellQuoted(path) + " 2>/dev/null | cut -d: -f1").out);
        EXPECT_FALSE(owner.empty()) << library << " belongs to no package";
        packages.insert(owner);
    }
    return packages;
}

class DebianPackage : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TempDir;
        const ProgramRun run = runInBuildFolder("cpack -G DEB --config CPackConfig.cmake -B " +
                                                shellQuoted(folder->path()) + " 2>&1");
        ASSERT_EQ(run.status, 0) << run.out;
        for (const auto& file : std::filesystem::directory_iterator(folder->path()))
            if (file.path().extension() == ".deb")
                package = file.path();
        ASSERT_FALSE(package.empty()) << run.out;
        root = folder->path() / "root";
        ASSERT_EQ(runInBuildFolder("dpkg-deb -x " + shellQuoted(package) + " " + shellQuoted(root)).status, 0);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        // A package that could not be made is a failure, never a skip.
        if (package.empty())
            FAIL() << "no package was made";
    }

    static std::string field(const std::string& name) {
        return trimmed(runInBuildFolder("dpkg-deb -f " + shellQuoted(package) + " " + name).out);
    }

    static inline TempDir* folder = nullptr;
    static inline std::filesystem::path package, root;
};

TEST_F(DebianPackage, HoldsBothProgramsTheIconsAndTheDesktopFile) {
    std::set<std::string> expected = {
        "./usr/bin/lackora",
        "./usr/bin/ruvinda",
        "./usr/lib/lackora/lackora-graphics.so",
        "./usr/share/applications/lackora.desktop",
        "./usr/share/icons/hicolor/scalable/apps/lackora.svg",
    };
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        expected.insert("./usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                        "/apps/lackora.png");
    std::set<std::string> files;
    for (const std::string& line : lines(runInBuildFolder("dpkg-deb -c " + shellQuoted(package)).out))
        if (line.front() != 'd')
            files.insert(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(files, expected);
    EXPECT_EQ(field("Package"), "lackora");
    EXPECT_EQ(field("Architecture"), trimmed(runInBuildFolder("dpkg --print-architecture").out));

    // The desktop file starts the installed program and names the installed icon.
    std::ifstream desktop(root / "usr/share/applications/lackora.desktop");
    std::stringstream text;
    text << desktop.rdbuf();
    EXPECT_NE(text.str().find("\nExec=lackora "), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\nIcon=lackora\n"), std::string::npos) << text.str();
}

// Every linked library's package, the drivers and data loaded at run time, and nothing else: no
// development package, nothing the machine's package database does not know.
TEST_F(DebianPackage, DependsOnThePackagesOfWhatTheProgramsUse) {
    const std::set<std::string> depends = dependencyNames(field("Depends"));
    std::set<std::string> expected = {"libgl1-mesa-dri", "libglx-mesa0", "libegl-mesa0", "qt6-translations-l10n",
                                      "fonts-dejavu-core"};
    for (const char* program : {"usr/bin/lackora", "usr/bin/ruvinda", "usr/lib/lackora/lackora-graphics.so"})
        for (const std::string& owner : packagesOfLinkedLibraries(root / program))
            expected.insert(owner);
    EXPECT_EQ(depends, expected);
    for (const char* library : {"libqt6widgets6", "libpng16-16", "libjpeg62-turbo", "libsquish0"})
        EXPECT_TRUE(depends.contains(library)) << library;
    for (const std::string& name : depends) {
        EXPECT_FALSE(name.ends_with("-dev")) << name;
        EXPECT_EQ(runInBuildFolder("dpkg-query -W " + shellQuoted(name) + " >/dev/null 2>&1").status, 0) << name;
    }
}

// Run from the unpacked package, both programs answer, the editor converts a picture and finds its
// graphics module where the package puts it.
TEST_F(DebianPackage, ItsProgramsRunFromWhereItPutsThem) {
    const ProgramRun help = runInBuildFolder(shellQuoted(root / "usr/bin/lackora") + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--convert"), std::string::npos) << help.out;

    const TempDir work;
    const auto picture = work.write("bild.png", picture_files::pngRgba(picture_files::pattern(64, 32, true)));
    const ProgramRun convert = runInBuildFolder(shellQuoted(root / "usr/bin/lackora") + " --convert " + shellQuoted(picture) +
                                                " --to " + shellQuoted(work.path() / "0001.dds") + " --format DXT5 2>&1");
    EXPECT_EQ(convert.status, 0) << convert.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(work.path() / "0001.dds"));

    const ProgramRun render =
        runInBuildFolder(shellQuoted(root / "usr/bin/lackora") + " --render samples/Haus/Haus.body --out " +
                         shellQuoted(work.path() / "haus.png") + " --size 64x48 2>&1");
    EXPECT_EQ(render.status, 0) << render.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(work.path() / "haus.png"));

    const ProgramRun installer = runInBuildFolder(shellQuoted(root / "usr/bin/ruvinda") + " --help 2>&1");
    EXPECT_NE(installer.out.find("--install"), std::string::npos) << installer.out;
}

} // namespace

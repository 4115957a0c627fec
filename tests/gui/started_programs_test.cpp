// The programs started as a person starts them, with a path after "--" that looks like an option and,
// for the installer, one of Qt's own options before it; the windows are worked through xdotool.
#include "installer/string_table.h"
#include "tests/support/gui_application.h"
#include "tests/support/installer_world.h"
#include "tests/support/program_run.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The first visible window of that exact name, empty when there is none.
std::string windowNamed(const std::string& name) {
    const std::string windows =
        runInBuildFolder("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null").out;
    return windows.substr(0, windows.find('\n'));
}

// "-reverse" is one of Qt's options too: given to Qt, it would not name the model folder.
TEST(StartedPrograms, RuvindaInstallsFromAFolderNamedLikeAQtOptionAfterDoubleDash) {
    guiApplication();
    InstallerWorld world;
    world.registerSimulator();
    world.writeSimulator("Resourcen/Parallels/Texturen.txt", "L{ }");
    world.writeModel("-reverse/InstSkript.txt",
                     "Dateinstallation { { Lok.gsb >> Resourcen\\Modelle\\Lok.gsb } }\n"
                     "Texturskript { { 12 >> Textur{ id(12) name(x) } } }\n");
    world.writeModel("-reverse/Lok.gsb", "mesh");
    std::FILE* started = startWithin("env -C '" + world.model().string() +
                                         "' '" LK_BINARY_DIR "/bin/ruvinda' -style fusion -- -reverse",
                                     60);
    ASSERT_TRUE(runUntil([] { return !windowNamed("Ruvinda").empty(); }, 20000)) << "no dialog";
    QTest::qWait(300);
    screenshot("ruvinda_started_with_double_dash.png");
    ASSERT_EQ(runInBuildFolder("xdotool windowfocus --sync " + windowNamed("Ruvinda") + " key Return").status,
              0);
    const fs::path installed = world.simulator() / "Resourcen/Modelle/Lok.gsb";
    ASSERT_TRUE(runUntil([&] { return fs::exists(installed); }, 20000));
    QTest::qWait(300);
    ASSERT_EQ(runInBuildFolder("xdotool key Return").status, 0); // the success message; then it ends
    const ProgramRun run = finish(started);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(readNative(installed), "mesh");
}

// Opening a model makes its folder the current one: the started window's says which model it opened.
TEST(StartedPrograms, LackoraOpensAModelNamedLikeAnOptionAfterDoubleDash) {
    guiApplication();
    const TempDir dir;
    fs::copy(fs::path(LK_BINARY_DIR) / "samples" / "Haus", dir.path() / "-Haus", fs::copy_options::recursive);
    std::FILE* started = startWithin(
        "env -C '" + dir.path().string() + "' '" LK_BINARY_DIR "/bin/lackora' -- -Haus/Haus.body", 60);
    ASSERT_TRUE(runUntil([] { return !windowNamed("Lackora").empty(); }, 20000)) << "no window";
    QTest::qWait(500);
    screenshot("lackora_started_with_double_dash.png");
    const std::string pid = runInBuildFolder("xdotool getwindowpid " + windowNamed("Lackora")).out;
    ASSERT_FALSE(pid.empty());
    const std::string id = pid.substr(0, pid.find('\n'));
    EXPECT_EQ(fs::read_symlink("/proc/" + id + "/cwd"), dir.path() / "-Haus");
    ASSERT_EQ(runInBuildFolder("kill " + id).status, 0);
    finish(started);
}

} // namespace

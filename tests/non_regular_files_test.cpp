/*
 * Puts FIFOs, devices and a write-protected file where ordinary files are expected and checks that
 * they are refused without waiting and without being replaced. The first test calls the reading
 * functions directly, each in a child process with a time limit. The second builds a simulator and
 * several model folders, each with its obstacle at a different stage, runs the built programs on
 * them and compares exit status and output. After the runs it looks at the disk again, since an
 * error message alone does not prove that the targets were left as they were.
 */
#include "editor/model/gsb_scene.h"
#include "editor/model/install_script.h"
#include "editor/model/keyed_text_file.h"
#include "editor/model/mod2_mesh.h"
#include "editor/picture/bmp_reader.h"
#include "installer/install_script_reader.h"
#include "installer/string_table.h"
#include "platform/d3dx/image_info.h"
#include "platform/ui/message_recorder.h"
#include "platform/win/file_copy.h"
#include "platform/win/file_system.h"
#include "platform/win/file_times.h"
#include "platform/win/native_path.h"
#include "platform/win/sequential_file.h"
#include "tests/support/installer_world.h"
#include "tests/support/picture_files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A failed ASSERT leaves only this helper, not the test that called it. The parent folders are
// created first because mkfifo does not make them.
void makeFifo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

// Opening a FIFO for reading waits for a writer that never comes; every reader of outside files
// must refuse it (and a device) before that. Each runs in a child that a timer ends.
TEST(NonRegularFiles, EveryReaderRefusesAFifoWithoutWaiting) {
    TempDir dir;
    makeFifo(dir.path() / "fifo");
    const std::string fifo = win::fromNative((dir.path() / "fifo").string());
    const std::string copy = win::fromNative((dir.path() / "kopie").string());
    const ui::MessageRecorder quiet; // the readers' warnings
    // The lambdas return true when the reader refused, so a reader that accepts the FIFO fails the
    // check just as one that hangs does.
    struct Case {
        const char* what;
        std::function<bool()> refuses;
    } cases[] = {
        {"readFile", [&] { return !win::readFile(fifo); }},
        {"readFile of a device", [&] { return !win::readFile("\\dev\\zero"); }},
        {"SequentialFile", [&] { return !win::SequentialFile::open(fifo); }},
        {"lastWriteTime", [&] { return !win::lastWriteTime(fifo); }},
        {"canOpenForReading", [&] { return !win::canOpenForReading(fifo); }},
        {"copyFile from it", [&] { return !win::copyFile(fifo, copy, false); }},
        {"Ruvinda's script probe", [&] { return !InstallScriptReader().Probe(fifo); }},
        {"Lackora's install script", [&] { return !InstallScript().read(fifo); }},
        {"body file", [&] {
             // Nothing is taken from load() itself here; a list without items is the sign that the
             // FIFO was not read.
             KeyedTextFile body;
             body.load(fifo);
             return body.items().empty();
         }},
        {"mesh", [&] { return !Mod2Mesh().loadFile(fifo); }},
        {"scene", [&] { return !GsbScene().loadFile(fifo); }},
        {"colour-keyed BMP", [&] {
             Picture picture;
             return !readBmp(fifo, 0, &picture);
         }},
        {"picture information", [&] {
             d3dx::ImageInfo info;
             return d3d::failed(d3dx::getImageInfoFromFile(fifo, &info));
         }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(returnsTrueWithin(c.refuses, 10)) << c.what;
    // A refused copy must not leave an empty target behind.
    EXPECT_FALSE(fs::exists(dir.path() / "kopie"));
}

// The folder names contain blanks, so each path is quoted to stay one argument. A path with a
// single quote of its own would end the quoting early.
std::string quoted(const fs::path& path) {
    std::string text = "'";
    text += path.string();
    return text += "'";
}

// The programs as a user runs them, with a FIFO where a file should be, or a target they may not
// replace: a clear error, no hang, nothing replaced.
TEST(NonRegularFiles, ProgramsEndWithAnErrorWhereAFileIsAFifoOrProtected) {
    InstallerWorld world;
    world.registerSimulator();
    world.writeSimulator("Resourcen/Parallels/Texturen.txt", "L{ }");
    makeFifo(world.model() / "Skript als FIFO" / "InstSkript.txt");
    // The script is an ordinary file here and names fifo.dds as its source, so the install gets
    // past reading the script and fails at the copy.
    world.writeModel("Quelle als FIFO/InstSkript.txt", "Dateinstallation{{fifo.dds>>x.dds}} Texturskript{}");
    makeFifo(world.model() / "Quelle als FIFO" / "fifo.dds");
    world.writeModel("Szene als FIFO/InstSkript.txt", "Texturskript{}");
    // The body file may be empty: it is opened only to lead to Haus.gsb beside it, which is the
    // FIFO.
    world.writeModel("Szene als FIFO/Haus.body", "");
    makeFifo(world.model() / "Szene als FIFO" / "Haus.gsb");
    makeFifo(world.model() / "bild.png");
    makeFifo(world.model() / "ziel.dds");
    // A valid picture, so that the conversions using it can fail only because of their target.
    const fs::path picture = world.writeModel("bild.bmp", picture_files::bmp24(picture_files::pattern(8, 8, false)));
    // Writing through the link would reach the device, and renaming a finished file over it would
    // replace the link. The check after the loop rules out the second.
    fs::create_symlink("/dev/null", world.model() / "null.dds");
    const fs::path protectedDds = world.writeModel("geschuetzt.dds", "alt");
    // Only the file loses its write permission. Its folder stays writable, so a rename could still
    // replace the file, and the program has to refuse that itself.
    fs::permissions(protectedDds, fs::perms::owner_write, fs::perm_options::remove);
    const std::string ruvinda = std::string(LK_BINARY_DIR) + "/bin/ruvinda --install ";
    const std::string lackora = std::string(LK_BINARY_DIR) + "/bin/lackora ";
    // Taken from the installer's own string table, so the expected text follows the table when its
    // wording changes.
    const std::string failed(LoadString(IDS_INSTALL_FAILED));
    // The scene case expects status 0: --info reports the scene it could not open and still ends
    // normally. The other cases expect status 1.
    struct Case {
        const char* what;
        std::string command;
        int status;
        std::string said;
    } cases[] = {
        {"install script", ruvinda + quoted(world.model() / "Skript als FIFO"), 1, failed},
        {"model file", ruvinda + quoted(world.model() / "Quelle als FIFO"), 1,
         FormatString(IDS_COPY_FAILED, (world.model() / "Quelle als FIFO" / "fifo.dds").string(),
                      (world.prefix() / "dosdevices/c:/Programme/Vantrel/x.dds").string())},
        {"scene", lackora + "--info " + quoted(world.model() / "Szene als FIFO" / "Haus.body"), 0,
         "kann nicht ge\xC3\xB6" "ffnet werden"},
        {"picture information", lackora + "--image-info " + quoted(world.model() / "bild.png"), 1,
         "cannot read the picture"},
        {"picture to convert", lackora + "--convert " + quoted(world.model() / "bild.png") + " --to " +
                                   quoted(world.model() / "neu.dds"), 1, "cannot read the picture"},
        {"conversion target", lackora + "--convert " + quoted(picture) + " --to " + quoted(world.model() / "ziel.dds"),
         1, "cannot write"},
        {"conversion target behind a link to a device",
         lackora + "--convert " + quoted(picture) + " --to " + quoted(world.model() / "null.dds"), 1, "cannot write"},
        {"write-protected conversion target",
         lackora + "--convert " + quoted(picture) + " --to " + quoted(world.model() / "geschuetzt.dds"), 1,
         "cannot write"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = runWithin(c.command, 30);
        // Checked apart from the expected status, so that a hang is reported as such.
        EXPECT_NE(run.status, killedByTheTimer) << c.what;
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.out;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << c.what << ": " << run.out;
    }
    EXPECT_TRUE(fs::is_fifo(world.model() / "ziel.dds"));
    EXPECT_TRUE(fs::is_symlink(world.model() / "null.dds") && fs::is_character_file("/dev/null"));
    // The old content shows that the protected file was neither replaced nor emptied.
    EXPECT_EQ(readNative(protectedDds), "alt");
    EXPECT_FALSE(fs::exists(world.simulator() / "x.dds"));
    // Swapped only after the loop, because the installs above are meant to fail for their own
    // reasons and not at this list.
    fs::remove(world.simulator() / "Resourcen/Parallels/Texturen.txt");
    makeFifo(world.simulator() / "Resourcen/Parallels/Texturen.txt");
    const ProgramRun list = runWithin(ruvinda + quoted(world.model() / "Szene als FIFO"), 30);
    EXPECT_EQ(list.status, 1) << list.out;
    // Still a FIFO, so the failed install did not put a new list in its place.
    EXPECT_TRUE(fs::is_fifo(world.simulator() / "Resourcen/Parallels/Texturen.txt"));
}

} // namespace

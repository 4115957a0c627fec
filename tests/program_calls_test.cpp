// Both programs called as a user or a script calls them: real processes without a display, ended by a
// timer, so that a call that opened a dialog would fail by its exit status instead of hanging.
#include "editor/command_line.h"
#include "installer/command_line.h"
#include "installer/string_table.h"
#include "project_version.h"
#include "tests/support/installer_world.h"
#include "tests/support/picture_files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Wraps the text in single quotes for the shell, where nothing but the quote itself is special. A
// quote closes the string, adds an escaped one and opens it again: it's becomes 'it'\''s'. Empty
// text becomes '', which still counts as an argument.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Without a line break, find returns npos and substr takes the whole text; empty output gives an
// empty line. A silent program can therefore be expected with "".
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

struct Answer {
    int status;
    std::string out, err;
};

// The program from the build with these arguments, run in `folder` with no display and no Qt
// platform named.
Answer call(const std::string& program, const std::vector<std::string>& arguments, const fs::path& folder) {
    // The error stream goes to a file in a folder of its own, so the folder the program runs in
    // gains no file from the test itself. It must live until the return statement has read the
    // file.
    const TempDir streams;
    std::string line = "cd ";
    line += quoted(folder.string());
    // The timer ends the program after 30 seconds with KILL, which a process cannot catch or
    // ignore. Taking both display variables out of the environment makes the calls behave alike on
    // a desktop and on a build machine without a screen.
    line += " && timeout -s KILL 30 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
    line += quoted(std::string(LK_BINARY_DIR) + "/bin/" + program);
    // Each argument is quoted separately, so spaces, control characters and a leading dash reach
    // the program exactly as the case spells them.
    for (const std::string& argument : arguments)
        line.append(" ").append(quoted(argument));
    line.append(" 2>").append(quoted((streams.path() / "err").string()));
    // The cd at the start of the line overrides the build folder, so relative arguments are looked
    // up in the folder given by the caller. Standard output comes back in the run, apart from the
    // error text.
    const ProgramRun run = runInBuildFolder(line);
    return {run.status, run.out, readNative(streams.path() / "err")};
}

enum class Stream { out, err };

// One expected call. Only the first line of the chosen stream is compared, so longer output such
// as a help text can follow it unchecked.
struct Case {
    std::vector<std::string> arguments;
    int status;
    Stream stream;
    std::string first; // the stream's first line
};

// Runs the cases in the order of the list and in one shared folder, so a later case finds what an
// earlier one left on disk. The install and uninstall rows below depend on that.
void expectAnswers(const std::string& program, const std::vector<Case>& cases, const fs::path& folder) {
    for (const Case& c : cases) {
        std::string shown = program;
        for (const std::string& argument : c.arguments)
            shown += " " + argument;
        SCOPED_TRACE(shown);
        const Answer answer = call(program, c.arguments, folder);
        // Checked apart from the expected status, so that a program stopped by the timer is
        // recognisable as such in the report and not just as a wrong number.
        EXPECT_NE(answer.status, killedByTheTimer);
        EXPECT_EQ(answer.status, c.status) << answer.err;
        EXPECT_EQ(firstLine(c.stream == Stream::out ? answer.out : answer.err), c.first) << answer.err;
    }
}

// Only the heading of the help text; the README test further down compares the text as a whole.
const std::string usageLine = "Aufruf:";
const std::string noDisplay =
    "ruvinda: keine Anzeige (weder DISPLAY noch WAYLAND_DISPLAY gesetzt); mit einer "
    "virtuellen starten: xvfb-run -a ruvinda [MODELLORDNER]";

TEST(RuvindaCalls, WrongCallsAreNamedAndEndWith2AndAFolderAfterDoubleDashIsReached) {
    InstallerWorld world;
    world.registerSimulator();
    // The starting state that the last check of this test compares with. The script below would
    // copy one file and add one texture, so an installation touches both the model folder and this
    // table.
    world.writeSimulator("Resourcen/Parallels/Texturen.txt", "L{ }");
    world.writeModel("-Modell/InstSkript.txt",
                     "Dateinstallation { { Lok.gsb >> Resourcen\\Modelle\\Lok.gsb } }\n"
                     "Texturskript { { 12 >> Textur{ id(12) name(x) } } }\n");
    world.writeModel("-Modell/Lok.gsb", "mesh");
    const std::string unknown = "ruvinda: unbekannte Option ";
    // Order matters towards the end: the dry run comes before the real installation, and the
    // uninstallation after it, so that it has something to take back. Control characters in an
    // unknown option are expected as visible text, \x1b for the escape byte, because a terminal
    // would act on the raw bytes. The misspelt names differ from real options by a letter or two,
    // and each must be refused by name with status 2 instead of being taken for a folder.
    const std::vector<Case> cases = {
        // The model folder named like an option is no folder without "--", and nothing is installed.
        {{"--install", "-Modell"}, 2, Stream::err, unknown + "-Modell"},
        {{"-Modell"}, 2, Stream::err, unknown + "-Modell"},
        {{"--uninstal"}, 2, Stream::err, unknown + "--uninstal"},
        {{"--instal"}, 2, Stream::err, unknown + "--instal"},
        {{"--installd"}, 2, Stream::err, unknown + "--installd"},
        {{"--hepl"}, 2, Stream::err, unknown + "--hepl"},
        {{"--versoin"}, 2, Stream::err, unknown + "--versoin"},
        {{"--install", "--dry-rn"}, 2, Stream::err, unknown + "--dry-rn"},
        {{"--install", "--keep-newr"}, 2, Stream::err, unknown + "--keep-newr"},
        {{"--install", "--replace-neewr"}, 2, Stream::err, unknown + "--replace-neewr"},
        {{"-platfrom", "xcb"}, 2, Stream::err, unknown + "-platfrom"},
        {{"--install", "--\x1B]0;x\x07"}, 2, Stream::err, unknown + "--\\x1b]0;x\\x07"},
        {{"--keep-newer"}, 2, Stream::err, "ruvinda: --keep-newer nur nach --install"},
        {{"--dry-run", "-Modell"}, 2, Stream::err, "ruvinda: --dry-run nur nach --install"},
        {{"--uninstall", "--replace-newer"}, 2, Stream::err, "ruvinda: --replace-newer nur nach --install"},
        {{"--install", "Ordner", "--dry-run"},
         2,
         Stream::err,
         "ruvinda: --dry-run muss vor dem Modellordner stehen"},
        {{"Ordner", "-platform", "xcb"},
         2,
         Stream::err,
         "ruvinda: -platform muss vor dem Modellordner stehen"},
        {{"--install", "--keep-newer", "--replace-newer"},
         2,
         Stream::err,
         "ruvinda: --keep-newer und --replace-newer schließen sich aus"},
        {{"--uninstall", "--install"}, 2, Stream::err, "ruvinda: --install nur als erstes Argument"},
        {{"--installed", "Ordner"}, 2, Stream::err, "ruvinda: überzähliges Argument Ordner"},
        {{"--install", "a", "b"}, 2, Stream::err, "ruvinda: überzähliges Argument b"},
        {{"a", "b"}, 2, Stream::err, "ruvinda: überzähliges Argument b"},
        {{"-platform"}, 2, Stream::err, "ruvinda: -platform braucht einen Wert"},
        // The dialog's calls: without a display one line says so, and the program ends.
        {{}, 1, Stream::err, noDisplay},
        {{"--", "-Modell"}, 1, Stream::err, noDisplay},
        {{"-platform", "xcb", "-reverse", "-style=fusion", "-Modell"}, 2, Stream::err, unknown + "-Modell"},
        {{"-platform", "xcb", "-reverse", "-style=fusion", "--", "-Modell"}, 1, Stream::err, noDisplay},
        {{"--install", "--dry-run", "--replace-newer", "--", "-Modell"}, 0, Stream::err, ""},
        {{"--install", "--", "-Modell"}, 0, Stream::err, std::string(LoadString(IDS_INSTALL_SUCCEEDED))},
        {{"--uninstall", "--", "-Modell"}, 0, Stream::err, std::string(LoadString(IDS_UNINSTALL_SUCCEEDED))},
        {{"--version"}, 0, Stream::out, std::string("ruvinda ") + projectVersion},
        {{"--help"}, 0, Stream::out, usageLine},
        {{"-h"}, 0, Stream::out, usageLine},
    };
    // The calls run in the folder that holds "-Modell", so the name stays relative and keeps its
    // leading dash. An absolute path would begin with a slash and test nothing here.
    expectAnswers("ruvinda", cases, world.model());
    EXPECT_FALSE(fs::exists(world.simulator() / "Resourcen/Modelle/Lok.gsb")) << "installed and taken back";
    // The table must return to exactly its earlier text, which shows that the uninstallation also
    // took out the entry for texture 12.
    EXPECT_EQ(world.readSimulator("Resourcen/Parallels/Texturen.txt"), "L{ }");
}

TEST(LackoraCalls, WrongCallsAreNamedAndEndWith2AndAPathAfterDoubleDashIsReached) {
    const TempDir dir;
    // The sample model and the picture get names that begin with a dash, so each of them reads as
    // an option unless "--" stands before it.
    fs::copy(fs::path(LK_BINARY_DIR) / "samples" / "Haus", dir.path() / "-Haus", fs::copy_options::recursive);
    dir.write("-bild.png", picture_files::pngRgba(picture_files::pattern(8, 8, true)));
    const std::string unknown = "lackora: unknown option ";
    const std::string model = "-Haus/Haus.body";
    // Names such as b.png and m.mod2 do not exist in the folder, yet the expected message is about
    // the option: arguments are judged before files are opened. Errors inside a command carry its
    // name, as in "lackora --convert:", those outside only "lackora:". After "--" even
    // --no-installer is a surplus path, while the value of --to or --out may begin with a dash
    // without it.
    const std::vector<Case> cases = {
        {{"--bogus"}, 2, Stream::err, unknown + "--bogus"},
        {{model}, 2, Stream::err, unknown + model},
        {{"--inf", model}, 2, Stream::err, unknown + "--inf"},
        {{"--convrt"}, 2, Stream::err, unknown + "--convrt"},
        {{"--image-inf"}, 2, Stream::err, unknown + "--image-inf"},
        {{"--rendr"}, 2, Stream::err, unknown + "--rendr"},
        {{"--instal"}, 2, Stream::err, unknown + "--instal"},
        {{"--hlp"}, 2, Stream::err, unknown + "--hlp"},
        {{"--versio"}, 2, Stream::err, unknown + "--versio"},
        {{"-platfrom", "xcb"}, 2, Stream::err, unknown + "-platfrom"},
        {{"--\x1B[2J"}, 2, Stream::err, unknown + "--\\x1b[2J"},
        {{"--convert", "b.png", "--too", "b.dds"}, 2, Stream::err, "lackora --convert: unknown option --too"},
        {{"--convert", "b.png", "--to", "b.dds", "--fromat", "DXT1"},
         2,
         Stream::err,
         "lackora --convert: unknown option --fromat"},
        {{"--convert", "b.png", "--to", "b.dds", "--transparancy", "1"},
         2,
         Stream::err,
         "lackora --convert: unknown option --transparancy"},
        {{"--convert", "b.png", "--to", "b.dds", "--kye", "FF00FF"},
         2,
         Stream::err,
         "lackora --convert: unknown option --kye"},
        {{"--render", "m.mod2", "--outt", "b.png"},
         2,
         Stream::err,
         "lackora --render: unknown option --outt"},
        {{"--render", "m.mod2", "--out", "b.png", "--sise", "8x8"},
         2,
         Stream::err,
         "lackora --render: unknown option --sise"},
        {{"--render", "m.mod2", "--out", "b.png", "--poze", "0,0,0,0,0"},
         2,
         Stream::err,
         "lackora --render: unknown option --poze"},
        {{"--render", "m.mod2", "--out", "b.png", "--textur", "Dach"},
         2,
         Stream::err,
         "lackora --render: unknown option --textur"},
        {{"--render", "m.mod2", "--out", "b.png", "--find-textur"},
         2,
         Stream::err,
         "lackora --render: unknown option --find-textur"},
        {{"--render", "m.mod2", "--out", "b.png", "--compresed"},
         2,
         Stream::err,
         "lackora --render: unknown option --compresed"},
        {{"--render", "m.mod2", "--out", "b.png", "--pictur", "1=b.png"},
         2,
         Stream::err,
         "lackora --render: unknown option --pictur"},
        {{"--install", "m.body", "--pictur", "1=b.png"},
         2,
         Stream::err,
         "lackora --install: unknown option --pictur"},
        {{"--install", "m.body", "--no-instaler"},
         2,
         Stream::err,
         "lackora --install: unknown option --no-instaler"},
        {{"--info", model}, 2, Stream::err, "lackora --info: unknown option " + model},
        {{"--image-info", "-bild.png"}, 2, Stream::err, "lackora --image-info: unknown option -bild.png"},
        // In the wrong place.
        {{"Haus.body", "--info"}, 2, Stream::err, "lackora: --info must come first"},
        {{"--help", "x"}, 2, Stream::err, "lackora --help: extra argument x"},
        {{"--version", "--"}, 0, Stream::out, std::string("lackora ") + projectVersion},
        {{"--version", "--help"}, 2, Stream::err, "lackora --version: unknown option --help"},
        {{"--info", "a.body", "b.body"}, 2, Stream::err, "lackora --info: extra argument b.body"},
        {{"--install", "--", model, "--no-installer"},
         2,
         Stream::err,
         "lackora --install: extra argument --no-installer"},
        {{"--render", "--out", "b.png", "--size"}, 2, Stream::err, "lackora --render: --size needs a value"},
        {{"-platform"}, 2, Stream::err, "lackora: -platform needs a value"},
        // After "--" a path that begins with "-" is a path.
        {{"--", model},
         1,
         Stream::err,
         "lackora: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run it under a virtual one: "
         "xvfb-run -a "
         "lackora [MODEL]"},
        {{"--info", "--", model}, 0, Stream::out, "{"},
        {{"--image-info", "--", "-bild.png"},
         0,
         Stream::out,
         R"({"width":8,"height":8,"format":"A8R8G8B8"})"},
        {{"--convert", "--to", "-bild.dds", "--", "-bild.png"}, 0, Stream::err, ""},
        {{"--render", "--out", "-bild-render.png", "--size", "16x16", "--", model}, 0, Stream::err, ""},
        {{"--install", "--no-installer", "--", model}, 0, Stream::err, ""},
        {{"--version"}, 0, Stream::out, std::string("lackora ") + projectVersion},
        {{"--help"}, 0, Stream::out, "usage: lackora [MODEL]"},
    };
    expectAnswers("lackora", cases, dir.path());
    // Status 0 and a silent error stream do not prove that something was written, so the two
    // output files are looked for under their dashed names.
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "-bild.dds"));
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "-bild-render.png"));
}

// Qt gets its own options and nothing else: a folder after "--" may be named like one of them.
TEST(ProgramCalls, QtOptionsGoToQtAndThePathAfterDoubleDashDoesNot) {
    // The same word, -platform, appears on both sides of "--": before it as an option that takes
    // the next word as its value, after it as the name of the folder.
    const std::optional<DialogCall> dialog =
        ReadDialogCall({"-platform", "xcb", "-style=fusion", "-reverse", "--", "-platform"});
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->qtOptions, (std::vector<std::string>{"-platform", "xcb", "-style=fusion", "-reverse"}));
    EXPECT_EQ(dialog->modelDirectory, "-platform");
    EXPECT_FALSE(ReadDialogCall({"--install", "-platform", "xcb"})); // the commands do not start Qt

    // The strings are variables because argv needs writable characters. The array ends in a null
    // pointer as main's does, and the count of 5 leaves that pointer out. Here the style and its
    // value are two words, and both must reach Qt.
    std::string program = "lackora", style = "-style", name = "fusion", end = "--", model = "-reverse";
    char* argv[] = {program.data(), style.data(), name.data(), end.data(), model.data(), nullptr};
    const std::optional<WindowCall> window = readWindowCall(5, argv);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->qtOptions, (std::vector<std::string>{"-style", "fusion"}));
    EXPECT_EQ(window->model, "-reverse");
    char* none[] = {nullptr};
    EXPECT_TRUE(readWindowCall(0, none)); // started without even its own name: the window, empty
}

// README.md shows each program's --help as it prints it.
TEST(ProgramCalls, ReadmeShowsBothHelpTextsVerbatim) {
    std::ifstream file(std::string(LK_SOURCE_DIR) + "/README.md");
    std::stringstream readme;
    // Reads the whole file at once. If it cannot be opened the text stays empty and the search
    // below fails, so a wrong path does not pass unnoticed.
    readme << file.rdbuf();
    for (const char* program : {"lackora", "ruvinda"}) {
        SCOPED_TRACE(program);
        const Answer help = call(program, {"--help"}, LK_BINARY_DIR);
        ASSERT_EQ(help.status, 0);
        // The help text must stand between two code fences with nothing before or after it. It has
        // to end in a line break itself, or the closing fence would not be on its own line.
        EXPECT_NE(readme.str().find("```\n" + help.out + "```\n"), std::string::npos) << help.out;
    }
}

} // namespace

// The commands start without Qt's GUI and OpenGL: the window and --render load them with their
// module. A program without its module says so for those two and still runs everything else.
TEST(ProgramCalls, OnlyTheWindowAndRenderNeedTheGraphicsModule) {
    // Lists the libraries the program file names directly. A module loaded while the program runs
    // does not show up here, which is the very difference the test is after.
    const ProgramRun needed = runInBuildFolder("objdump -p bin/lackora | awk '$1 == \"NEEDED\" {print $2}'");
    ASSERT_EQ(needed.status, 0);
    // Guards the loop below: the status of the pipeline is that of awk, so a failed objdump would
    // leave an empty list, in which no graphics library can be found either.
    ASSERT_NE(needed.out.find("libc.so"), std::string::npos) << needed.out;
    for (const char* graphics : {"libQt6", "libGL", "libEGL", "libOpenGL", "libX11", "libxcb"})
        EXPECT_EQ(needed.out.find(graphics), std::string::npos) << graphics << " in\n" << needed.out;

    const TempDir dir;
    fs::create_directory(dir.path() / "bin");
    // Only the program is copied. It looks for its module in ../lib/lackora relative to its own
    // folder, and the temporary folder has no lib, so the module cannot be found although the
    // build folder has one.
    fs::copy_file(fs::path(LK_BINARY_DIR) / "bin/lackora", dir.path() / "bin/lackora");
    const auto picture = dir.write("bild.png", picture_files::pngRgba(picture_files::pattern(8, 8, true)));
    const std::string lone = quoted((dir.path() / "bin/lackora").string());
    // Converting a picture must still succeed with the lone program, since it does not need the
    // module.
    EXPECT_EQ(runInBuildFolder(lone + " --convert " + quoted(picture.string()) + " --to " +
                               quoted((dir.path() / "bild.dds").string()) + " 2>&1").status, 0);
    // The first call renders to a file, the second opens the window. The model path is relative to
    // the build folder, where these calls run.
    const std::vector<std::string> graphicsCalls = {
        "--render samples/Haus/Haus.body --out " + quoted((dir.path() / "b.png").string()), "samples/Haus/Haus.body"};
    for (const std::string& arguments : graphicsCalls) {
        SCOPED_TRACE(arguments);
        const ProgramRun run = runInBuildFolder(lone + " " + arguments + " 2>&1");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find("lackora: the window's part cannot be loaded ("), std::string::npos) << run.out;
        // The message must name the path that was tried, so that a user can see where the module
        // is expected.
        EXPECT_NE(run.out.find("/bin/../lib/lackora/lackora-graphics.so"), std::string::npos) << run.out;
    }
    // The failed rendering must not leave an output file behind.
    EXPECT_FALSE(fs::exists(dir.path() / "b.png"));
}

/*
 * Runs installs and uninstalls against a model folder and a simulator folder set up by
 * InstallerWorld, then checks files, messages and exit codes. It enters at three levels:
 * RunInstallation and InstallJob with recorded progress and messages, RunCommandLine inside the
 * test process with captured output, and the built program as a separate process. A test has to
 * call registerSimulator before an install can get past locating the simulator. The lock tests
 * hold the folder of the texture list themselves, to make other runs give up or wait.
 */
#include "installer/command_line.h"
#include "installer/install_job.h"
#include "installer/installation_run.h"
#include "installer/progress_control.h"
#include "installer/string_table.h"
#include "platform/win/folder_lock.h"
#include "platform/win/native_path.h"
#include "tests/support/installer_world.h"
#include "tests/support/program_run.h"
#include "tests/support/scripted_messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Puts range and positions into one list, so a single comparison covers the values and the order
// of the calls.
struct RecordedProgress : ProgressControl {
    std::vector<std::string> steps;
    void SetRange(int low, int high) override {
        steps.push_back("range " + std::to_string(low) + ".." + std::to_string(high));
    }
    void SetPos(int position) override { steps.push_back(std::to_string(position)); }
};

// One file and one texture. Both sections are needed for a successful run, as the table in the
// first test shows.
const std::string fullScript = "Dateinstallation { { Lok.gsb >> Resourcen\\Modelle\\Lok.gsb } }\n"
                               "Texturskript { { 12 >> Textur{ id(12) name(x) } } }\n";
// Relative to the simulator folder. Its parent, Resourcen/Parallels, is the folder that the lock
// tests hold.
const std::string listPath = "Resourcen/Parallels/Texturen.txt";
// LK_BINARY_DIR has to be defined by the build, and the program must already be built there for
// the RuvindaProgram tests.
const std::string ruvinda = std::string(LK_BINARY_DIR) + "/bin/ruvinda";

// Copying files and merging textures count separately: without a texture section the run fails,
// yet the file copied before that stays in place. This is why fileCopied is its own column and not
// derived from outcome.
TEST(InstallationRun, RunsTheStepsAndReportsTheOutcome) {
    struct Case {
        const char* what;
        bool registered;
        std::string script; // empty: no script
        InstallOutcome outcome;
        unsigned finalMessage;
        bool fileCopied;
    } cases[] = {
        {"both sections", true, fullScript, InstallOutcome::succeeded, IDS_INSTALL_SUCCEEDED, true},
        {"no texture section", true, "Dateinstallation{{Lok.gsb>>Resourcen\\Modelle\\Lok.gsb}}",
         InstallOutcome::failed, IDS_INSTALL_FAILED, true},
        {"no script", true, "", InstallOutcome::failed, IDS_INSTALL_FAILED, false},
        {"simulator not registered", false, fullScript, InstallOutcome::simulatorMissing,
         IDS_SIMULATOR_MISSING, false},
    };
    for (const Case& c : cases) {
        // A fresh world for each case, so that no registration, file or list carries over to the
        // next one.
        InstallerWorld world;
        if (c.registered)
            world.registerSimulator();
        if (!c.script.empty())
            world.writeModel("InstSkript.txt", c.script);
        world.writeModel("Lok.gsb", "mesh");
        world.writeSimulator(listPath, "L{ Textur{ id(1) } }");
        ScriptedMessages messages;
        RecordedProgress progress;
        EXPECT_EQ(RunInstallation(world.modelDirectory(), nullptr, progress), c.outcome) << c.what;
        // Stops here unless there is exactly one message, because the next lines take element 0.
        ASSERT_EQ(messages.texts().size(), 1u) << c.what;
        EXPECT_EQ(messages.texts()[0], LoadString(c.finalMessage)) << c.what;
        EXPECT_EQ(messages.asked()[0].caption, "Ruvinda");
        // A failed install still runs through to position 4. Without a registered simulator the
        // run ends before SetRange, so nothing at all is recorded.
        const std::vector<std::string> steps =
            c.registered ? std::vector<std::string>{"range 0..4", "0", "1", "2", "3", "4"}
                         : std::vector<std::string>{};
        EXPECT_EQ(progress.steps, steps) << c.what;
        EXPECT_EQ(fs::exists(world.simulator() / "Resourcen/Modelle/Lok.gsb"), c.fileCopied) << c.what;
        // The list may differ from the text written above just when the run succeeded; in the
        // other cases it must be the same to the byte.
        const bool listWritten = c.outcome == InstallOutcome::succeeded;
        EXPECT_EQ(world.readSimulator(listPath) != "L{ Textur{ id(1) } }", listWritten) << c.what;
    }
}

// The world lives as long as the test, so several runs in one test build on each other's results.
// out and err hold the output of the latest run.
class CommandLine : public ::testing::Test {
protected:
    int run(std::vector<std::string> arguments) {
        // GoogleTest allows one capture per stream at a time, so both are ended again before
        // returning. This also lets the messages of failed checks reach the terminal.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int code = RunCommandLine(arguments);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return code;
    }
    // The model's file contains "neu" and the installed one "alt", although the installed one has
    // the later time. Reading "alt" afterwards means it was kept, "neu" that it was replaced.
    void prepareNewerTarget() {
        world.registerSimulator();
        world.writeModel("InstSkript.txt", fullScript);
        world.writeModel("Lok.gsb", "neu");
        world.writeSimulator(listPath, "L{ }");
        const fs::path target = world.writeSimulator("Resourcen/Modelle/Lok.gsb", "alt");
        // Sets the time outright, because two files written one after the other could end up with
        // nearly equal times.
        fs::last_write_time(target, fs::last_write_time(world.model() / "Lok.gsb") + std::chrono::hours(2));
    }
    InstallerWorld world;
    std::string out, err;
};

// Without an option the newer file is kept, just as with --keep-newer. In none of the three cases
// does that change the exit code.
TEST_F(CommandLine, AnswersTheNewerFileQuestionAsTold) {
    struct Case {
        std::vector<std::string> options;
        std::string installed;
    } cases[] = {{{}, "alt"}, {{"--keep-newer"}, "alt"}, {{"--replace-newer"}, "neu"}};
    for (const Case& c : cases) {
        // Repeated for each case, because the runs share one world and the previous one may have
        // changed the target and the list.
        prepareNewerTarget();
        std::vector<std::string> arguments{"--install"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(world.model().string());
        EXPECT_EQ(run(arguments), 0);
        EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Lok.gsb"), c.installed);
        // Messages name the target by its path through dosdevices/c:, not by the one
        // world.simulator() returns, so the expected text is built from the prefix.
        const std::string question = FormatString(
            IDS_TARGET_NEWER,
            (world.prefix() / "dosdevices/c:/Programme/Vantrel/Resourcen/Modelle/Lok.gsb").string(),
            (world.model() / "Lok.gsb").string());
        // The question is printed even though an option or the default answers it, followed by the
        // closing message.
        EXPECT_EQ(err, question + "\n" + std::string(LoadString(IDS_INSTALL_SUCCEEDED)) + "\n");
    }
}

TEST_F(CommandLine, ExitCodesFollowTheFinalMessage) {
    // The script names a file the model does not have, so the install fails once the simulator is
    // found. The first two runs never get that far and end with 3 instead of 1.
    world.writeModel("InstSkript.txt", "Dateinstallation{{fehlt.txt>>x.txt}} Texturskript{}");
    world.writeSimulator(listPath, "L{ }");
    EXPECT_EQ(run({"--install", world.model().string()}), 3);
    EXPECT_EQ(err, std::string(LoadString(IDS_SIMULATOR_MISSING)) + "\n");
    world.registerSimulator(R"(D:Vantrel\\Vantrel.exe)"); // drive-relative: no place of its own
    EXPECT_EQ(run({"--install", world.model().string()}), 3);
    EXPECT_EQ(err, std::string(LoadString(IDS_SIMULATOR_MISSING)) + "\n");
    world.registerSimulator();
    EXPECT_EQ(run({"--install", world.model().string()}), 1);
    // Searches for the name instead of comparing the whole text: the message about the missing
    // file comes first, and the closing message has to be the last thing printed.
    EXPECT_NE(err.find("fehlt.txt"), std::string::npos);
    EXPECT_TRUE(err.ends_with(std::string(LoadString(IDS_INSTALL_FAILED)) + "\n"));
}

// A script's control characters reach the terminal escaped: they neither retitle nor clear it.
TEST_F(CommandLine, ControlCharactersOfTheScriptAreShownEscaped) {
    world.registerSimulator();
    // The source name holds the sequence that sets a terminal's title, the target name the one
    // that clears the screen. The model has no such file, so the run fails and its message has to
    // show both names.
    world.writeModel("InstSkript.txt", "Dateinstallation{{a\x1b]0;weg\x07.txt>>x\x1b[2J.txt}} Texturskript{}");
    world.writeSimulator(listPath, "L{ }");
    EXPECT_EQ(run({"--install", world.model().string()}), 1);
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_EQ(err.find('\x07'), std::string::npos) << err;
    // Looks for the escape written out as text: the single byte 0x1b becomes the four characters
    // \x1b.
    EXPECT_NE(err.find("a\\x1b]0;weg\\x07.txt"), std::string::npos) << err;
    EXPECT_NE(err.find("x\\x1b[2J.txt"), std::string::npos) << err;
}

// The merge holds the list's folder locked from reading the list to replacing it; a run that cannot
// get the lock in time says so and leaves the list alone.
TEST(TextureListLock, ARunThatCannotGetItSaysSo) {
    InstallerWorld world;
    world.registerSimulator();
    world.writeModel("InstSkript.txt", fullScript);
    world.writeModel("Lok.gsb", "mesh");
    world.writeSimulator(listPath, "L{ }");
    // A patience of zero takes the lock at once or not at all. The object lives until the end of
    // the test, so the job below can never get it.
    const win::FolderLock other(win::fromNative((world.simulator() / "Resourcen/Parallels").string()),
                                std::chrono::milliseconds(0));
    ASSERT_TRUE(other.isHeld());
    ScriptedMessages messages;
    // InstallJob is used directly because the wait can be shortened on it, here to 200 ms.
    // LocateSimulator has to succeed before Install is called.
    InstallJob job(world.modelDirectory());
    ASSERT_EQ(job.LocateSimulator(), S_OK);
    job.SetListLockPatience(std::chrono::milliseconds(200));
    RecordedProgress progress;
    EXPECT_EQ(job.Install(progress), E_FAIL);
    const std::string list = (world.prefix() / "dosdevices/c:/Programme/Vantrel" / listPath).string();
    // Exactly one message: when Install is called directly, no closing message about success or
    // failure follows.
    EXPECT_EQ(messages.texts(), std::vector<std::string>{FormatString(IDS_LIST_LOCKED, list, {})});
    EXPECT_EQ(world.readSimulator(listPath), "L{ }");
    EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Lok.gsb"), "mesh"); // the files are not held up
}

TEST_F(CommandLine, DryRunPrintsThePlanAndWritesNothing) {
    prepareNewerTarget();
    // Three file entries for three outcomes: a target that exists and is newer, one in a folder
    // still to be created, and one that leads out of the simulator folder.
    world.writeModel("InstSkript.txt", "Dateinstallation { { Lok.gsb >> Resourcen\\Modelle\\Lok.gsb }\n"
                                       "  { Lok.gsb >> Resourcen\\Neu\\Lok.gsb } { Lok.gsb >> ..\\weg.gsb } }\n"
                                       "Texturskript { { 12 >> Textur{ id(12) name(x) } } }\n");
    const std::string sim = (world.prefix() / "dosdevices/c:/Programme/Vantrel").string();
    const std::string source = (world.model() / "Lok.gsb").string();
    for (const bool replace : {false, true}) {
        // The exit code is that of the predicted result. The refused ..\weg.gsb makes it 1 with
        // either option, even though the other entries could be installed.
        EXPECT_EQ(run({"--install", "--dry-run", replace ? "--replace-newer" : "--keep-newer", world.model().string()}), 1);
        // The plan goes to standard output. Unlike in a real install, the question about the newer
        // file is not printed; its answer is part of the plan's line.
        EXPECT_EQ(err, "");
        const std::string newer = replace ? "Kopieren (ersetzt eine neuere Datei, Frage 106 mit Nein beantwortet): " +
                                                source + " -> " + sim + "/Resourcen/Modelle/Lok.gsb\n"
                                          : "Beibehalten (neuer, Frage 106 mit Ja beantwortet): " + sim +
                                                "/Resourcen/Modelle/Lok.gsb\n";
        // The lines follow the order of the script, with the creation of a folder before the first
        // copy into it. The texture counts and the result come last, and the refused target is
        // shown with its ".." left in.
        EXPECT_EQ(out, newer + "Ordner anlegen: " + sim + "/Resourcen/Neu\n" + "Kopieren (neu): " + source + " -> " +
                           sim + "/Resourcen/Neu/Lok.gsb\n" +
                           "Abgelehnt (Pfad außerhalb des Ordners, Meldung 105): " + source + " -> " + sim +
                           "/../weg.gsb\n" + "Texturen.txt: 1 hinzugefügt, 0 ersetzt, 0 entfernt\n" +
                           "Ergebnis: " + std::string(LoadString(IDS_INSTALL_FAILED)) + "\n");
        EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Lok.gsb"), "alt");
        EXPECT_FALSE(fs::exists(world.simulator() / "Resourcen/Neu"));
        // The Ruvinda folder is where a real install keeps its journal, so a dry run must not
        // create it either.
        EXPECT_FALSE(fs::exists(world.simulator() / "Ruvinda"));
        EXPECT_EQ(world.readSimulator(listPath), "L{ }");
    }
    // Takes the registration away again. A dry run needs the simulator too and reports its absence
    // like a real one.
    world.writeRegistry("");
    EXPECT_EQ(run({"--install", "--dry-run", world.model().string()}), 3);
    EXPECT_EQ(err, std::string(LoadString(IDS_SIMULATOR_MISSING)) + "\n");
}

// One world passes through a whole sequence: not registered, nothing installed, installed, taken
// back, installed again, journal damaged. The steps depend on this order.
TEST_F(CommandLine, UninstallAndTheListOfInstalls) {
    EXPECT_EQ(run({"--uninstall", world.model().string()}), 3);
    EXPECT_EQ(run({"--installed"}), 3);
    world.registerSimulator();
    EXPECT_EQ(run({"--installed"}), 0);
    EXPECT_EQ(out, "");
    // With a simulator but no install of this model the code is 4, as opposed to 3 when the
    // simulator itself is missing.
    EXPECT_EQ(run({"--uninstall", world.model().string()}), 4);
    EXPECT_EQ(err, FormatString(IDS_NOT_INSTALLED, world.model().string(), {}) + "\n");

    world.writeModel("InstSkript.txt", fullScript);
    world.writeModel("Lok.gsb", "mesh");
    world.writeSimulator(listPath, "L{ }");
    ASSERT_EQ(run({"--install", world.model().string()}), 0);
    ASSERT_EQ(run({"--installed"}), 0);
    // The line starts with the eight-digit number that also names the folder of the journal used
    // further down.
    EXPECT_TRUE(out.starts_with("00000001  ")) << out;
    EXPECT_NE(out.find("  " + world.model().string() + "  1 Dateien, 1 Ordner, 1 Texturen\n"), std::string::npos) << out;

    // Makes the installed file differ from what was installed. The uninstall then leaves it in
    // place, names it and returns 1, although its closing message still reports success.
    world.writeSimulator("Resourcen/Modelle/Lok.gsb", "geändert");
    EXPECT_EQ(run({"--uninstall", world.model().string()}), 1);
    EXPECT_EQ(err, FormatString(IDS_KEPT_CHANGED,
                                (world.prefix() / "dosdevices/c:/Programme/Vantrel/Resourcen/Modelle/Lok.gsb").string() + "\n",
                                {}) +
                       "\n" + std::string(LoadString(IDS_UNINSTALL_SUCCEEDED)) + "\n");
    EXPECT_EQ(world.readSimulator(listPath), "L{ }");
    // The install has left the list even though one of its files was kept.
    EXPECT_EQ(run({"--installed"}), 0);
    EXPECT_EQ(out, "");

    // The changed file from above still lies there and was written after the model's copy, so
    // --replace-newer makes sure that "mesh" is installed again.
    ASSERT_EQ(run({"--install", "--replace-newer", world.model().string()}), 0);
    // The number is 00000001 once more, although this is the second install in this world.
    const fs::path journal = world.simulator() / "Ruvinda/Journal/00000001/journal.txt";
    // Adds an entry for a folder three levels up. The temporary stream is closed at the end of the
    // statement, so the line is on disk before the next run. One such entry makes the uninstall
    // refuse the whole journal with 5, and the installed file stays.
    std::ofstream(journal, std::ios::app) << "dir\t..\\..\\..\n";
    EXPECT_EQ(run({"--uninstall", world.model().string()}), 5);
    EXPECT_NE(err.find("Installationsprotokoll"), std::string::npos);
    EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Lok.gsb"), "mesh");
    // A journal that cannot be read does not break the listing: the install is still shown by its
    // number, marked as unreadable, and the code stays 0.
    std::ofstream(journal, std::ios::trunc) << "kein Protokoll";
    EXPECT_EQ(run({"--installed"}), 0);
    EXPECT_NE(out.find("00000001  unlesbar"), std::string::npos);
}

TEST_F(CommandLine, HelpAndWrongUse) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.find("--install"), std::string::npos);
    // Wrong use returns 2 and prints the usage to standard error, while --help returns 0 and
    // prints it to standard output. The options for newer files and --dry-run count as wrong
    // without --install.
    for (const auto& wrong : std::vector<std::vector<std::string>>{
             {"--installieren"}, {"--install", "--schnell"}, {"--install", "a", "b"}, {"--keep-newer"},
             {"--uninstall", "--keep-newer"}, {"--uninstall", "--dry-run"}, {"--uninstall", "a", "b"},
             {"--installed", "a"}, {"--dry-run"}}) {
        EXPECT_EQ(run(wrong), 2) << wrong.back();
        EXPECT_NE(err.find("--install"), std::string::npos);
    }
    // WantsCommandLine decides between command line and dialog. No arguments or a plain folder
    // path lead to the dialog.
    EXPECT_TRUE(WantsCommandLine({"--install"}));
    EXPECT_TRUE(WantsCommandLine({"--help"}));
    EXPECT_TRUE(WantsCommandLine({"--uninstall"}));
    EXPECT_TRUE(WantsCommandLine({"--installed"}));
    EXPECT_TRUE(WantsCommandLine({"--replace-newer", "/pfad"})); // a wrong call, not a folder
    EXPECT_FALSE(WantsCommandLine({"-platform", "offscreen"}));  // Qt's options go to the dialog
    EXPECT_FALSE(WantsCommandLine({"/pfad/zum/Modell"}));
    EXPECT_FALSE(WantsCommandLine({}));
}

} // namespace

namespace {

// Two installs of two models at once, as two processes: while another holds the list, both wait;
// then each merges into what the other left, so neither model's textures are lost.
TEST(RuvindaProgram, TwoInstallsAtOnceKeepBothMerges) {
    InstallerWorld world;
    world.registerSimulator();
    const std::string models[] = {"A", "B"};
    world.writeModel("A/InstSkript.txt", "Texturskript { { 12 >> Textur{ id(12) name(a) } } }\n");
    world.writeModel("B/InstSkript.txt", "Texturskript { { 13 >> Textur{ id(13) name(b) } } }\n");
    world.writeSimulator(listPath, "L{ }");
    // An optional, so that the lock can be released in the middle of the test with reset() and not
    // just at its end.
    std::optional<win::FolderLock> held;
    held.emplace(win::fromNative((world.simulator() / "Resourcen/Parallels").string()), std::chrono::milliseconds(0));
    ASSERT_TRUE(held->isHeld());
    std::FILE* runs[2];
    for (int i = 0; i < 2; ++i)
        runs[i] = startWithin(ruvinda + " --install '" + (world.model() / models[i]).string() + "'", 60);
    // Gives both processes time to start and reach the lock. A run that ignored the lock would
    // most likely have changed the list by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(world.readSimulator(listPath), "L{ }"); // both are waiting
    held.reset();
    // Output is collected after the lock is released. Waiting for a process earlier would mean
    // waiting for one that itself waits for this test.
    for (std::FILE* started : runs) {
        const ProgramRun run = finish(started);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, std::string(LoadString(IDS_INSTALL_SUCCEEDED)) + "\n");
    }
    // The same text is expected whichever process gets the lock first: id 12 stands before id 13
    // in both orders.
    EXPECT_EQ(world.readSimulator(listPath),
              "L{\tTextur{\tid(12)\tname(a)\t}\r\n\t\tTextur{\tid(13)\tname(b)\t}\r\n\t\t}\r\n\t\t");
}

// Taking an install back changes the list too, so it waits for the lock as well.
TEST(RuvindaProgram, AnUninstallWaitsForTheList) {
    InstallerWorld world;
    world.registerSimulator();
    world.writeModel("InstSkript.txt", "Texturskript { { 12 >> Textur{ id(12) name(a) } } }\n");
    world.writeSimulator(listPath, "L{ }");
    // Installs before the lock is taken, so that there is something to uninstall and the list
    // already contains the texture.
    ASSERT_EQ(runWithin(ruvinda + " --install '" + world.model().string() + "'", 60).status, 0);
    const std::string installed = world.readSimulator(listPath);
    std::optional<win::FolderLock> held;
    held.emplace(win::fromNative((world.simulator() / "Resourcen/Parallels").string()), std::chrono::milliseconds(0));
    ASSERT_TRUE(held->isHeld());
    std::FILE* started = startWithin(ruvinda + " --uninstall '" + world.model().string() + "'", 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // While the lock is held the list must still equal the text saved after the install.
    EXPECT_EQ(world.readSimulator(listPath), installed);
    held.reset();
    const ProgramRun run = finish(started);
    EXPECT_EQ(run.status, 0) << run.out;
    // Once the lock is free the uninstall restores the list to the byte, including the single
    // blank that the install had replaced with tabs and line breaks.
    EXPECT_EQ(world.readSimulator(listPath), "L{ }");
}

// The built program itself, as a user or a script runs it.
TEST(RuvindaProgram, InstallsFromTheCommandLine) {
    InstallerWorld world;
    world.registerSimulator();
    world.writeModel("InstSkript.txt", fullScript);
    world.writeModel("Lok.gsb", "mesh");
    world.writeSimulator(listPath, "L{ }");
    const ProgramRun run = runWithin(ruvinda + " --install '" + world.model().string() + "'", 60);
    EXPECT_EQ(run.status, 0) << run.out;
    // Without questions or failures the closing message is the entire output.
    EXPECT_EQ(run.out, std::string(LoadString(IDS_INSTALL_SUCCEEDED)) + "\n");
    EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Lok.gsb"), "mesh");
    // The merge writes the list in its own layout, with tabs between the items and CR LF line
    // ends, so even the formerly one-line list changes its form.
    EXPECT_EQ(world.readSimulator(listPath), "L{\tTextur{\tid(12)\tname(x)\t}\r\n\t\t}\r\n\t\t");
}

} // namespace

#include "installer/command_line.h"
#include "installer/install_job.h"
#include "installer/installation_run.h"
#include "installer/progress_control.h"
#include "installer/string_table.h"
#include "tests/support/installer_world.h"
#include "tests/support/scripted_messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct RecordedProgress : ProgressControl {
    std::vector<std::string> steps;
    void SetRange(int low, int high) override {
        steps.push_back("range " + std::to_string(low) + ".." + std::to_string(high));
    }
    void SetPos(int position) override { steps.push_back(std::to_string(position)); }
};

const std::string fullScript = "Dateinstallation { { Lok.gsb >> Resourcen\\Modelle\\Lok.gsb } }\n"
                               "Texturskript { { 12 >> Textur{ id(12) name(x) } } }\n";
const std::string listPath = "Resourcen/Parallels/Texturen.txt";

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
        ASSERT_EQ(messages.texts().size(), 1u) << c.what;
        EXPECT_EQ(messages.texts()[0], LoadString(c.finalMessage)) << c.what;
        EXPECT_EQ(messages.asked()[0].caption, "Ruvinda");
        const std::vector<std::string> steps =
            c.registered ? std::vector<std::string>{"range 0..4", "0", "1", "2", "3", "4"}
                         : std::vector<std::string>{};
        EXPECT_EQ(progress.steps, steps) << c.what;
        EXPECT_EQ(fs::exists(world.simulator() / "Resourcen/Modelle/Lok.gsb"), c.fileCopied) << c.what;
        const bool listWritten = c.outcome == InstallOutcome::succeeded;
        EXPECT_EQ(world.readSimulator(listPath) != "L{ Textur{ id(1) } }", listWritten) << c.what;
    }
}

class CommandLine : public ::testing::Test {
protected:
    int run(std::vector<std::string> arguments) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int code = RunCommandLine(arguments);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return code;
    }
    void prepareNewerTarget() {
        world.registerSimulator();
        world.writeModel("InstSkript.txt", fullScript);
        world.writeModel("Lok.gsb", "neu");
        world.writeSimulator(listPath, "L{ }");
        const fs::path target = world.writeSimulator("Resourcen/Modelle/Lok.gsb", "alt");
        fs::last_write_time(target, fs::last_write_time(world.model() / "Lok.gsb") + std::chrono::hours(2));
    }
    InstallerWorld world;
    std::string out, err;
};

TEST_F(CommandLine, AnswersTheNewerFileQuestionAsTold) {
    struct Case {
        std::vector<std::string> options;
        std::string installed;
    } cases[] = {{{}, "alt"}, {{"--keep-newer"}, "alt"}, {{"--replace-newer"}, "neu"}};
    for (const Case& c : cases) {
        prepareNewerTarget();
        std::vector<std::string> arguments{"--install"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(world.model().string());
        EXPECT_EQ(run(arguments), 0);
        EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Lok.gsb"), c.installed);
        const std::string question = FormatString(
            IDS_TARGET_NEWER,
            (world.prefix() / "dosdevices/c:/Programme/Vantrel/Resourcen/Modelle/Lok.gsb").string(),
            (world.model() / "Lok.gsb").string());
        EXPECT_EQ(err, question + "\n" + std::string(LoadString(IDS_INSTALL_SUCCEEDED)) + "\n");
    }
}

TEST_F(CommandLine, ExitCodesFollowTheFinalMessage) {
    world.writeModel("InstSkript.txt", "Dateinstallation{{fehlt.txt>>x.txt}} Texturskript{}");
    world.writeSimulator(listPath, "L{ }");
    EXPECT_EQ(run({"--install", world.model().string()}), 3);
    EXPECT_EQ(err, std::string(LoadString(IDS_SIMULATOR_MISSING)) + "\n");
    world.registerSimulator();
    EXPECT_EQ(run({"--install", world.model().string()}), 1);
    EXPECT_NE(err.find("fehlt.txt"), std::string::npos);
    EXPECT_TRUE(err.ends_with(std::string(LoadString(IDS_INSTALL_FAILED)) + "\n"));
}

TEST_F(CommandLine, DryRunPrintsThePlanAndWritesNothing) {
    prepareNewerTarget();
    world.writeModel("InstSkript.txt", "Dateinstallation { { Lok.gsb >> Resourcen\\Modelle\\Lok.gsb }\n"
                                       "  { Lok.gsb >> Resourcen\\Neu\\Lok.gsb } { Lok.gsb >> ..\\weg.gsb } }\n"
                                       "Texturskript { { 12 >> Textur{ id(12) name(x) } } }\n");
    const std::string sim = (world.prefix() / "dosdevices/c:/Programme/Vantrel").string();
    const std::string source = (world.model() / "Lok.gsb").string();
    for (const bool replace : {false, true}) {
        EXPECT_EQ(run({"--install", "--dry-run", replace ? "--replace-newer" : "--keep-newer", world.model().string()}), 1);
        EXPECT_EQ(err, "");
        const std::string newer = replace ? "Kopieren (ersetzt eine neuere Datei, Frage 106 mit Nein beantwortet): " +
                                                source + " -> " + sim + "/Resourcen/Modelle/Lok.gsb\n"
                                          : "Beibehalten (neuer, Frage 106 mit Ja beantwortet): " + sim +
                                                "/Resourcen/Modelle/Lok.gsb\n";
        EXPECT_EQ(out, newer + "Ordner anlegen: " + sim + "/Resourcen/Neu\n" + "Kopieren (neu): " + source + " -> " +
                           sim + "/Resourcen/Neu/Lok.gsb\n" +
                           "Abgelehnt (Pfad außerhalb des Ordners, Meldung 105): " + source + " -> " + sim +
                           "/../weg.gsb\n" + "Texturen.txt: 1 hinzugefügt, 0 ersetzt, 0 entfernt\n" +
                           "Ergebnis: " + std::string(LoadString(IDS_INSTALL_FAILED)) + "\n");
        EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Lok.gsb"), "alt");
        EXPECT_FALSE(fs::exists(world.simulator() / "Resourcen/Neu"));
        EXPECT_FALSE(fs::exists(world.simulator() / "Ruvinda"));
        EXPECT_EQ(world.readSimulator(listPath), "L{ }");
    }
    world.writeRegistry("");
    EXPECT_EQ(run({"--install", "--dry-run", world.model().string()}), 3);
    EXPECT_EQ(err, std::string(LoadString(IDS_SIMULATOR_MISSING)) + "\n");
}

TEST_F(CommandLine, UninstallAndTheListOfInstalls) {
    EXPECT_EQ(run({"--uninstall", world.model().string()}), 3);
    EXPECT_EQ(run({"--installed"}), 3);
    world.registerSimulator();
    EXPECT_EQ(run({"--installed"}), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(run({"--uninstall", world.model().string()}), 4);
    EXPECT_EQ(err, FormatString(IDS_NOT_INSTALLED, world.model().string(), {}) + "\n");

    world.writeModel("InstSkript.txt", fullScript);
    world.writeModel("Lok.gsb", "mesh");
    world.writeSimulator(listPath, "L{ }");
    ASSERT_EQ(run({"--install", world.model().string()}), 0);
    ASSERT_EQ(run({"--installed"}), 0);
    EXPECT_TRUE(out.starts_with("00000001  ")) << out;
    EXPECT_NE(out.find("  " + world.model().string() + "  1 Dateien, 1 Ordner, 1 Texturen\n"), std::string::npos) << out;

    world.writeSimulator("Resourcen/Modelle/Lok.gsb", "geändert");
    EXPECT_EQ(run({"--uninstall", world.model().string()}), 1);
    EXPECT_EQ(err, FormatString(IDS_KEPT_CHANGED,
                                (world.prefix() / "dosdevices/c:/Programme/Vantrel/Resourcen/Modelle/Lok.gsb").string() + "\n",
                                {}) +
                       "\n" + std::string(LoadString(IDS_UNINSTALL_SUCCEEDED)) + "\n");
    EXPECT_EQ(world.readSimulator(listPath), "L{ }");
    EXPECT_EQ(run({"--installed"}), 0);
    EXPECT_EQ(out, "");

    ASSERT_EQ(run({"--install", "--replace-newer", world.model().string()}), 0);
    const fs::path journal = world.simulator() / "Ruvinda/Journal/00000001/journal.txt";
    std::ofstream(journal, std::ios::app) << "dir\t..\\..\\..\n";
    EXPECT_EQ(run({"--uninstall", world.model().string()}), 5);
    EXPECT_NE(err.find("Installationsprotokoll"), std::string::npos);
    EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Lok.gsb"), "mesh");
    std::ofstream(journal, std::ios::trunc) << "kein Protokoll";
    EXPECT_EQ(run({"--installed"}), 0);
    EXPECT_NE(out.find("00000001  unlesbar"), std::string::npos);
}

TEST_F(CommandLine, HelpAndWrongUse) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.find("--install"), std::string::npos);
    for (const auto& wrong : std::vector<std::vector<std::string>>{
             {"--installieren"}, {"--install", "--schnell"}, {"--install", "a", "b"}, {"--keep-newer"},
             {"--uninstall", "--keep-newer"}, {"--uninstall", "--dry-run"}, {"--uninstall", "a", "b"},
             {"--installed", "a"}, {"--dry-run"}}) {
        EXPECT_EQ(run(wrong), 2) << wrong.back();
        EXPECT_NE(err.find("--install"), std::string::npos);
    }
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

// The built program itself, as a user or a script runs it.
TEST(RuvindaProgram, InstallsFromTheCommandLine) {
    InstallerWorld world;
    world.registerSimulator();
    world.writeModel("InstSkript.txt", fullScript);
    world.writeModel("Lok.gsb", "mesh");
    world.writeSimulator(listPath, "L{ }");
    const std::string command =
        std::string(LK_BINARY_DIR) + "/bin/ruvinda --install '" + world.model().string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_EQ(output, std::string(LoadString(IDS_INSTALL_SUCCEEDED)) + "\n");
    EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Lok.gsb"), "mesh");
    EXPECT_EQ(world.readSimulator(listPath), "L{\tTextur{\tid(12)\tname(x)\t}\r\n\t\t}\r\n\t\t");
}

} // namespace

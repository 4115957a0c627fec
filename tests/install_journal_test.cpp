/*
 * Installs small models into a simulator folder made for the test, takes them back, and compares
 * the whole tree before and after. The install writes a journal of what it does below
 * Ruvinda/Journal, and the uninstall works from that journal. Installs are also ended at each
 * write, repeated with a second model, and run against altered journals. A dry run has to plan
 * what the real install then does, and the last tests check the journal's text format by itself.
 */
#include "installer/dry_run_effects.h"
#include "installer/install_job.h"
#include "installer/installation_run.h"
#include "installer/journal_folder.h"
#include "installer/journal_format.h"
#include "installer/journaled_effects.h"
#include "installer/progress_control.h"
#include "installer/string_table.h"
#include "installer/uninstall.h"
#include "installer/uninstall_run.h"
#include "platform/win/native_path.h"
#include "tests/support/installer_world.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/tree_listing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Takes the progress calls and drops them, so that an installation can run without a window.
struct NoProgress : ProgressControl {
    void SetRange(int, int) override {}
    void SetPos(int) override {}
};

const std::string listPath = "Resourcen/Parallels/Texturen.txt";
// Not in the normalised layout, so that only a byte-for-byte restore gives it back.
const std::string originalList = "L{\r\n  Textur{ id(1) name(a.dds) }\r\n  Textur{ id(5) name(e.dds) }\r\n"
                                 "  Textur{ id(7) name(g.dds) }\r\n}\r\n";

// Whole seconds plus a fixed fraction, so a file gets a time with a known part below the second.
// Negative hours lie in the past. Which of two files is newer decides whether the install asks
// before it replaces one.
void setTime(const fs::path& file, int hoursFromNow, long nanoseconds = 123456700) {
    const auto when = fs::file_time_type::clock::now() + std::chrono::hours(hoursFromNow);
    fs::last_write_time(file, std::chrono::floor<std::chrono::seconds>(when) + std::chrono::nanoseconds(nanoseconds));
}

// A simulator with files the model replaces (one older, one newer) and a texture list; a model that
// makes folders, copies new and replacing files, and adds, replaces and removes textures.
class Journal_ : public ::testing::Test {
protected:
    void SetUp() override {
        world.registerSimulator();
        // The model's files are set to one hour ago, so Alt.gsb at -48 hours is older and is
        // replaced without a question, while Neu.gsb at +48 hours is newer and is asked about.
        setTime(world.writeSimulator("Resourcen/Modelle/Alt.gsb", "alt installiert"), -48);
        setTime(world.writeSimulator("Resourcen/Modelle/Neu.gsb", "neu installiert"), 48);
        // The usual script does not name this file; the test of copies outside the announcement
        // replaces it.
        setTime(world.writeSimulator("Resourcen/Modelle/Fremd.gsb", "fremd"), -10);
        setTime(world.writeSimulator(listPath, originalList), -5);
        writeModel(world, "A");
        // Taken last, when the simulator's files and their times are final. Tests that change the
        // tree before installing have to take it again.
        original = listTree(world.simulator());
    }
    // The tag goes into the file contents and texture names, so that a test can tell whose version
    // is in the simulator. An empty folder means the world's own model folder; a second model gets
    // a folder of its own.
    static void writeModel(const InstallerWorld& w, const std::string& tag, const fs::path& folder = {}) {
        auto write = [&](const std::string& name, const std::string& content) {
            return folder.empty() ? w.writeModel(name, content) : writeBelow(folder, name, content);
        };
        write("InstSkript.txt", "Dateinstallation {\n"
                                "  { Lok.gsb >> Resourcen\\Modelle\\Lok\\Lok.gsb }\n"
                                "  { Lok.gsb >> Resourcen\\Modelle\\Lok\\Teile\\Lok2.gsb }\n"
                                "  { Alt.gsb >> Resourcen\\Modelle\\Alt.gsb }\n"
                                "  { Neu.gsb >> Resourcen\\Modelle\\Neu.gsb }\n"
                                "}\n"
                                "Texturskript {\n"
                                "  { 3 >> Textur{ id(3) name(" + tag + "3.dds) } }\n"
                                "  { 5 >> Textur{ id(5) name(" + tag + "5.dds) } }\n"
                                "  { 7 >> }\n"
                                "}\n");
        // The times are set after writing, because writing sets them to now.
        setTime(write("Lok.gsb", "lok " + tag), -1);
        setTime(write("Alt.gsb", "alt " + tag), -1);
        setTime(write("Neu.gsb", "neu " + tag), -1);
    }
    static fs::path writeBelow(const fs::path& folder, const std::string& name, const std::string& content) {
        fs::create_directories(folder);
        // The stream is a temporary and closes at the end of this statement, so the content is
        // complete before the caller sets the file's time.
        std::ofstream(folder / name, std::ios::binary) << content;
        return folder / name;
    }
    // Answers No to question 106, so the newer file is replaced too.
    InstallOutcome install(const std::string& modelDirectory) {
        // One answer is enough, since Neu.gsb is the one target newer than its source.
        ScriptedMessages messages({ui::IDNO});
        NoProgress progress;
        return RunInstallation(modelDirectory, nullptr, progress);
    }
    // An install in a child that ends at its killAt-th write, as a kill would; finished when it ran to its end.
    void installKilledAt(int killAt, std::deque<int> answers, bool& finished) {
        // The child has its own copy of the memory but works on the same files, so the parent sees
        // what the ended install left behind. The result goes out through a reference because the
        // ASSERT macros return without a value and need a void function.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ScriptedMessages messages(std::move(answers));
            InstallJob job(world.modelDirectory());
            // Built here and handed to the job so that the hook can be attached first. The hook
            // holds step and killAt by reference; both outlive the run.
            auto effects = std::make_unique<JournaledEffects>(InstallerWorld::simulatorDirectory, world.modelDirectory());
            int step = 0;
            // The count goes up at each call of the hook, and at the chosen one the child leaves
            // by _exit. That runs no destructors and flushes no buffers, so nothing is tidied up
            // on the way out, neither by the install nor by the fixture.
            effects->SetStepHook([&] {
                if (++step == killAt)
                    _exit(0);
            });
            job.SetEffects(std::move(effects));
            NoProgress progress;
            RunInstallation(job, nullptr, progress);
            // Exit status 1 means the run got to its end without reaching killAt; 0 means the hook
            // ended it. The outcome of the installation itself is not passed on.
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child ended by a signal, as in a crash, fails here and is not mistaken for the
        // intended end.
        ASSERT_TRUE(WIFEXITED(status));
        finished = WEXITSTATUS(status) == 1;
    }
    // No answers are scripted. The texts replace what the vector held, so one vector can serve
    // several calls and shows the last run.
    UninstallOutcome uninstall(const std::string& modelDirectory, std::vector<std::string>* texts = nullptr) {
        ScriptedMessages messages;
        const UninstallOutcome outcome = RunUninstall(modelDirectory, nullptr, false);
        if (texts)
            *texts = messages.texts();
        return outcome;
    }
    // Journal folders are named by a number of eight digits, so number 1 is 00000001.
    std::string journalPath(int number = 1) const {
        char name[16];
        std::snprintf(name, sizeof name, "%08d", number);
        return (world.simulator() / "Ruvinda/Journal" / name / "journal.txt").string();
    }

    InstallerWorld world;
    TreeListing original;
};

TEST_F(Journal_, InstallThenUninstallLeavesTheTreeAsItWas) {
    ASSERT_EQ(install(world.modelDirectory()), InstallOutcome::succeeded);
    EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Neu.gsb"), "neu A");
    EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Lok/Teile/Lok2.gsb"), "lok A");
    // The journal is read back through the parser, and its contents are compared with what the
    // script asks for. Folders are listed from the outside in, as they have to be made.
    const auto journal = ParseJournal(readNative(journalPath()));
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->model, world.modelDirectory());
    EXPECT_EQ(journal->directories,
              (std::vector<std::string>{"Resourcen\\Modelle\\Lok", "Resourcen\\Modelle\\Lok\\Teile"}));
    ASSERT_EQ(journal->files.size(), 4u);
    EXPECT_EQ(journal->entries.size(), 3u);
    // The replaced files were moved, not copied: the journal's name is the same file.
    EXPECT_EQ(fs::hard_link_count(world.simulator() / "Ruvinda/Journal/00000001/files/3"), 1u);
    // The files are numbered in the order of the script's lines, so the third is the old Alt.gsb;
    // the two before it are the new Lok files.
    EXPECT_EQ(readNative(world.simulator() / "Ruvinda/Journal/00000001/files/3"), "alt installiert");

    std::vector<std::string> texts;
    EXPECT_EQ(uninstall(world.modelDirectory(), &texts), UninstallOutcome::done);
    EXPECT_EQ(texts, std::vector<std::string>{std::string(LoadString(IDS_UNINSTALL_SUCCEEDED))});
    // treeDifference gives an empty text when both listings agree.
    EXPECT_EQ(treeDifference(original, listTree(world.simulator())), "");
    // Nothing left to take back.
    EXPECT_EQ(uninstall(world.modelDirectory(), &texts), UninstallOutcome::nothingInstalled);
    EXPECT_EQ(texts, std::vector<std::string>{FormatString(IDS_NOT_INSTALLED, world.model().string(), {})});
}

TEST_F(Journal_, UninstallKeepsWhatChangedSinceAndRevertsTheRest) {
    ASSERT_EQ(install(world.modelDirectory()), InstallOutcome::succeeded);
    // Changed after the install, so the file no longer is what the journal says was put there, and
    // putting the old one back would lose the user's work.
    const fs::path edited = world.writeSimulator("Resourcen/Modelle/Alt.gsb", "vom Benutzer geändert");
    // The user edits the list too: entry by entry then, and the edited texture 3 stays.
    std::string list = world.readSimulator(listPath);
    // Six characters for six, which changes the name in the entry of texture 3 and nothing else.
    // The text appended after the list has to survive as well.
    list.replace(list.find("A3.dds"), 6, "U3.dds");
    world.writeSimulator(listPath, list + "Nachtrag ");
    std::vector<std::string> texts;
    EXPECT_EQ(uninstall(world.modelDirectory(), &texts), UninstallOutcome::partly);
    // Two messages: first the list of what was kept, then the closing one.
    ASSERT_EQ(texts.size(), 2u);
    const fs::path nativeAlt = world.prefix() / "dosdevices/c:/Programme/Vantrel/Resourcen/Modelle/Alt.gsb";
    EXPECT_EQ(texts[0], FormatString(IDS_KEPT_CHANGED, nativeAlt.string() + "\nTextur 3\n", {}));
    EXPECT_EQ(readNative(edited), "vom Benutzer geändert");
    EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Neu.gsb"), "neu installiert");
    EXPECT_FALSE(fs::exists(world.simulator() / "Resourcen/Modelle/Lok"));
    // Textures 5 and 7 are back in their old form, the user's texture 3 and the added word are
    // still there, and the list is in the normalised layout because it was rewritten entry by
    // entry.
    EXPECT_EQ(world.readSimulator(listPath),
              "L{\tTextur{\tid(1)\tname(a.dds)\t}\r\n\t\tTextur{\tid(3)\tname(U3.dds)\t}\r\n\t\t"
              "Textur{\tid(5)\tname(e.dds)\t}\r\n\t\tTextur{\tid(7)\tname(g.dds)\t}\r\n\t\t}\r\n\t\tNachtrag");
    // The journal is gone although some things were kept: a partial uninstall is final and is not
    // tried again later.
    EXPECT_FALSE(fs::exists(world.simulator() / "Ruvinda"));
}

TEST_F(Journal_, ModelAThenBUninstallAKeepsBAndHandsOverTheOriginals) {
    // The second model lies beside the first and uses the same script with other contents, so each
    // of its targets is one that A has already written.
    const fs::path modelB = world.model().parent_path() / "ModellB";
    writeModel(world, "B", modelB);
    ASSERT_EQ(install(world.modelDirectory()), InstallOutcome::succeeded);
    ASSERT_EQ(install(win::fromNative(modelB.string())), InstallOutcome::succeeded);

    std::vector<std::string> texts;
    // All of A's files and its textures 3 and 5 have been replaced by B's, so they are reported as
    // kept and stay as B left them.
    EXPECT_EQ(uninstall(world.modelDirectory(), &texts), UninstallOutcome::partly);
    ASSERT_EQ(texts.size(), 2u);
    for (const char* kept : {"Lok/Lok.gsb", "Lok/Teile/Lok2.gsb", "Alt.gsb", "Neu.gsb"})
        EXPECT_NE(texts[0].find((fs::path("Resourcen/Modelle") / kept).string()), std::string::npos) << kept;
    EXPECT_NE(texts[0].find("Textur 3"), std::string::npos);
    EXPECT_NE(texts[0].find("Textur 5"), std::string::npos);
    EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Alt.gsb"), "alt B");
    EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Lok/Lok.gsb"), "lok B");
    EXPECT_NE(world.readSimulator(listPath).find("B3.dds"), std::string::npos);
    EXPECT_NE(world.readSimulator(listPath).find("B5.dds"), std::string::npos);

    // B's journal now restores what was there before A.
    EXPECT_EQ(uninstall(win::fromNative(modelB.string()), &texts), UninstallOutcome::done);
    TreeListing now = listTree(world.simulator());
    TreeListing expected = original;
    now.erase(listPath); // entry by entry: the same entries in the normalised layout
    expected.erase(listPath);
    EXPECT_EQ(treeDifference(expected, now), "");
    EXPECT_EQ(world.readSimulator(listPath),
              "L{\tTextur{\tid(1)\tname(a.dds)\t}\r\n\t\tTextur{\tid(5)\tname(e.dds)\t}\r\n\t\t"
              "Textur{\tid(7)\tname(g.dds)\t}\r\n\t\t}\r\n\t\t");
}

// In the reverse order of installing, each uninstall finds its files as it left them. Both end as
// done and restore the tree exactly, the list included.
TEST_F(Journal_, UninstallBThenAGivesTheOriginalBack) {
    const fs::path modelB = world.model().parent_path() / "ModellB";
    writeModel(world, "B", modelB);
    ASSERT_EQ(install(world.modelDirectory()), InstallOutcome::succeeded);
    const TreeListing afterA = listTree(world.simulator());
    ASSERT_EQ(install(win::fromNative(modelB.string())), InstallOutcome::succeeded);
    EXPECT_EQ(uninstall(win::fromNative(modelB.string())), UninstallOutcome::done);
    EXPECT_EQ(treeDifference(afterA, listTree(world.simulator())), "");
    EXPECT_EQ(uninstall(world.modelDirectory()), UninstallOutcome::done);
    EXPECT_EQ(treeDifference(original, listTree(world.simulator())), "");
}

// The install ends at each of its writes in turn, as a kill would; its uninstall then gives the tree back.
TEST_F(Journal_, AnInstallKilledAtAnyStepIsTakenBackCompletely) {
    // There is no upper limit: the loop ends at the first killAt that the install does not reach,
    // so with n writes it makes n + 1 rounds. Each round starts from the tree that the uninstall
    // before it gave back.
    for (int killAt = 1;; ++killAt) {
        bool finished = false;
        // An ASSERT that fails inside the helper leaves just the helper; this wrapper makes it end
        // the test too, which otherwise could go on without end.
        ASSERT_NO_FATAL_FAILURE(installKilledAt(killAt, {ui::IDNO}, finished));
        const UninstallOutcome outcome = uninstall(world.modelDirectory());
        if (killAt > 1) { // before the first write there is no journal
            EXPECT_EQ(outcome, UninstallOutcome::done) << "killed at write " << killAt;
        }
        EXPECT_EQ(treeDifference(original, listTree(world.simulator())), "") << "killed at write " << killAt;
        if (finished) {
            // A lower limit on the number of writes, so that the test does not pass merely because
            // the hook was hardly called.
            EXPECT_GT(killAt, 10);
            break;
        }
    }
}

// Copies announced before the first is made share one commit; the others get records of their own:
// a newer file replaced after its question, and a target named again (in another case, with '/').
// Killed at any write, the install is still taken back completely.
TEST_F(Journal_, CopiesOutsideTheAnnouncementAreTakenBackAtAnyStep) {
    // The second line names the target of the first in capitals, and the last names that of the
    // fifth in another case with doubled separators. Both have to be recognised as the same file,
    // because its original state must not be replaced by what the install itself wrote.
    world.writeModel("InstSkript.txt", "Dateinstallation {\n"
                                       "  { Alt.gsb >> Resourcen\\Modelle\\Alt.gsb }\n"
                                       "  { Lok.gsb >> Resourcen\\Modelle\\ALT.GSB }\n"
                                       "  { Neu.gsb >> Resourcen\\Modelle\\Neu.gsb }\n"
                                       "  { Lok.gsb >> Resourcen\\Modelle\\Fremd.gsb }\n"
                                       "  { Lok.gsb >> Resourcen\\Neu\\Tief\\Lok.gsb }\n"
                                       "  { Alt.gsb >> Resourcen/NEU//Tief/Lok.gsb }\n"
                                       "}\n");
    setTime(world.model() / "Alt.gsb", -3); // older than Lok.gsb: the second copy over it asks nothing
    for (int killAt = 1;; ++killAt) {
        bool finished = false;
        // Neu.gsb, then the new Lok.gsb again
        ASSERT_NO_FATAL_FAILURE(installKilledAt(killAt, {ui::IDNO, ui::IDNO}, finished));
        // Of the two answers, one is for Neu.gsb, newer at +48 hours. The other is for the last
        // line: its target then holds Lok.gsb from one hour ago, while the source Alt.gsb is three
        // hours old.
        const UninstallOutcome outcome = uninstall(world.modelDirectory());
        if (killAt > 1) {
            EXPECT_EQ(outcome, UninstallOutcome::done) << "killed at write " << killAt;
        }
        EXPECT_EQ(treeDifference(original, listTree(world.simulator())), "") << "killed at write " << killAt;
        if (finished)
            break;
    }
}

TEST_F(Journal_, AFailedInstallKeepsItsJournal) {
    const fs::path readOnly = world.simulator() / "Resourcen/Modelle/Alt.gsb";
    // Without write permission the copy over this file fails. It is the third in the script, so
    // the two Lok files and their folders are already there and have to be taken back.
    fs::permissions(readOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Taken again, since the permissions have changed since SetUp.
    original = listTree(world.simulator());
    ASSERT_EQ(install(world.modelDirectory()), InstallOutcome::failed);
    EXPECT_EQ(world.readSimulator("Resourcen/Modelle/Alt.gsb"), "alt installiert");
    EXPECT_EQ(uninstall(world.modelDirectory()), UninstallOutcome::done);
    // The failed copy made the file writable; taking the install back makes it read-only again.
    EXPECT_EQ(treeDifference(original, listTree(world.simulator())), "");
}

TEST_F(Journal_, ATamperedJournalIsRefusedAndNothingChanges) {
    const fs::path outside = world.model().parent_path() / "draussen";
    fs::create_directories(outside);
    std::ofstream(outside / "wichtig.txt") << "wichtig";
    // A link inside the simulator that leads out of it, made before the install. A path through it
    // looks relative and harmless but ends in the other folder.
    fs::create_directory_symlink(outside, world.simulator() / "Resourcen/Verweis");
    ASSERT_EQ(install(world.modelDirectory()), InstallOutcome::succeeded);
    // The parsed journal is the pattern for the altered ones, and the text is kept to put the good
    // one back.
    const auto journal = ParseJournal(readNative(journalPath()));
    ASSERT_TRUE(journal);
    const std::string text = readNative(journalPath());
    // Refused means the outcome, a single message, and nothing changed either in the simulator or
    // in the folder outside. One bad place is enough to refuse the whole journal before its first
    // step.
    auto refused = [&](const std::string& what) {
        const TreeListing before = listTree(world.simulator());
        std::vector<std::string> texts;
        EXPECT_EQ(uninstall(world.modelDirectory(), &texts), UninstallOutcome::refused) << what;
        ASSERT_EQ(texts.size(), 1u) << what;
        EXPECT_TRUE(texts[0].starts_with("Das Installationsprotokoll")) << texts[0];
        EXPECT_EQ(treeDifference(before, listTree(world.simulator())), "") << what;
        EXPECT_EQ(readNative(outside / "wichtig.txt"), "wichtig") << what;
    };

    // Paths in the journal that leave the tree or pass a link, for a file, a folder and the texture list.
    const char* paths[] = {
        "..\\..\\draussen\\wichtig.txt", "Resourcen\\..\\..\\x", "\\etc\\passwd", "C:\\x",
        "/etc/passwd", "Resourcen\\Verweis\\wichtig.txt",
    };
    for (const char* path : paths) {
        for (const int where : {0, 1, 2}) {
            // A fresh copy each time, so that the path under test is the one thing wrong in it.
            Journal tampered = *journal;
            (where == 0 ? tampered.files.front().path
                        : where == 1 ? tampered.directories.back() : tampered.textureList->path) = path;
            std::ofstream(journalPath(), std::ios::binary | std::ios::trunc) << JournalText(tampered);
            refused(path);
        }
    }
    std::ofstream(journalPath(), std::ios::binary | std::ios::trunc) << text;

    // Parts of the journal's folders swapped for links to elsewhere.
    const fs::path folder = world.simulator() / "Ruvinda/Journal/00000001";
    const fs::path linked[] = {folder / "files/3", folder / "Texturen.txt", folder / "files", folder,
                               world.simulator() / "Ruvinda/Journal", world.simulator() / "Ruvinda"};
    // Each place is moved outside and a link to it is put in its stead. The contents can still be
    // reached through the link and are unchanged, so the link itself has to be the reason for
    // refusing.
    for (const fs::path& place : linked) {
        const fs::path aside = outside / place.filename();
        fs::rename(place, aside);
        if (fs::is_directory(aside))
            fs::create_directory_symlink(aside, place);
        else
            fs::create_symlink(aside, place);
        refused(place.string());
        // This removes the link and not what it points to, so the real file or folder can then be
        // moved back.
        fs::remove(place);
        fs::rename(aside, place);
    }
    // With everything back in place the same journal works, which shows that the refusals came
    // from the changes and that they used nothing up.
    EXPECT_EQ(uninstall(world.modelDirectory()), UninstallOutcome::done);
}

// The worlds of the file installation and the texture list, each planned and then installed.
TEST(DryRun, ChangesNothingAndPlansWhatTheInstallDoes) {
    // One installation to plan and to carry out. The function fills the model and the simulator,
    // and the answers go to both runs alike.
    struct Case {
        const char* what;
        std::string script;
        std::function<void(InstallerWorld&)> prepare;
        std::deque<int> answers;
    } cases[] = {
        {"new files in new folders", "Dateinstallation{{a.txt>>Neu\\Tief\\a.txt}{a.txt>>Neu\\b.txt}}Texturskript{}",
         [](InstallerWorld& w) { w.writeModel("a.txt", "a"); }, {}},
        {"older, same and newer targets",
         "Dateinstallation{{a.txt>>alt.txt}{a.txt>>gleich.txt}{a.txt>>neu.txt}{a.txt>>neu2.txt}}",
         [](InstallerWorld& w) {
             const fs::path a = w.writeModel("a.txt", "a");
             setTime(w.writeSimulator("alt.txt", "x"), -5);
             // The source's time is copied to the target to make them exactly equal; two files
             // written one after the other could differ.
             fs::last_write_time(w.writeSimulator("gleich.txt", "x"), fs::last_write_time(a));
             // Both of these are newer than the source and are asked about in the order of the
             // script: Yes for neu.txt, then No, which replaces the file, for neu2.txt.
             setTime(w.writeSimulator("neu.txt", "x"), 5);
             setTime(w.writeSimulator("neu2.txt", "x"), 5);
         },
         {ui::IDYES, ui::IDNO}},
        {"missing source, read-only target, the same target twice",
         "Dateinstallation{{fehlt.txt>>x.txt}{fehlt.txt>>vorhanden.txt}{a.txt>>ro.txt}{a.txt>>ro.txt}"
         "{a.txt>>zweimal.txt}{b.txt>>zweimal.txt}}",
         [](InstallerWorld& w) {
             w.writeModel("a.txt", "a");
             // Older than a.txt, which the script sends to the same target first. In a dry run
             // that first copy is not on the disk, so the second can be planned correctly only
             // from what was planned before it.
             setTime(w.writeModel("b.txt", "b"), -3);
             w.writeSimulator("vorhanden.txt", "v");
             setTime(w.writeSimulator("ro.txt", "r"), -9);
             fs::permissions(w.simulator() / "ro.txt", fs::perms::owner_write, fs::perm_options::remove);
         },
         {ui::IDNO, ui::IDNO}},
        {"refused lines", "Dateinstallation{{..\\a.txt>>a.txt}{a.txt>>..\\..\\a.txt}{a.txt>>C:\\a.txt}{a.txt>>ok.txt}}",
         [](InstallerWorld& w) { w.writeModel("a.txt", "a"); }, {}},
        {"texture list", "Texturskript{{3>>Textur{id(3)}}{5>>Textur{id(5)x}}{7>>}{9>>}}",
         [](InstallerWorld& w) { w.writeSimulator(listPath, originalList); }, {}},
        {"read-only texture list", "Texturskript{{3>>Textur{id(3)}}}",
         [](InstallerWorld& w) {
             w.writeSimulator(listPath, originalList);
             // The entry can be worked out, but the list cannot simply be written, and the plan
             // has to foresee how that ends.
             fs::permissions(w.simulator() / listPath, fs::perms::owner_write, fs::perm_options::remove);
         },
         {}},
        {"no script", "", [](InstallerWorld&) {}, {}},
    };
    for (const Case& c : cases) {
        InstallerWorld world;
        world.registerSimulator();
        if (!c.script.empty())
            world.writeModel("InstSkript.txt", c.script);
        // Runs before the listing is taken, so that its files count as the starting state.
        c.prepare(world);
        const TreeListing before = listTree(world.simulator());
        NoProgress progress;

        // The dry run goes first. As it leaves the tree as it was, the real run starts from the
        // same state and the two can be compared.
        InstallJob dry(world.modelDirectory());
        dry.SetEffects(std::make_unique<DryRunEffects>());
        ScriptedMessages dryMessages(c.answers);
        const InstallOutcome planned = RunInstallation(dry, nullptr, progress);
        EXPECT_EQ(treeDifference(before, listTree(world.simulator())), "") << c.what;

        // No effects are set here, so the job uses its own and really installs.
        InstallJob real(world.modelDirectory());
        ScriptedMessages realMessages(c.answers);
        EXPECT_EQ(RunInstallation(real, nullptr, progress), planned) << c.what;
        // The plans are compared as text first, for a readable failure, and then as values, which
        // also covers what the text might leave out.
        EXPECT_EQ(FormatPlan(dry.Plan()), FormatPlan(real.Plan())) << c.what;
        EXPECT_EQ(dry.Plan(), real.Plan()) << c.what;
        // The same messages in the same order: a dry run asks what the install would ask.
        EXPECT_EQ(dryMessages.texts(), realMessages.texts()) << c.what;
    }
}

TEST(JournalFormat, ReadsBackWhatItWritesWhateverTheBytes) {
    Journal journal;
    // Tab and line feed separate fields and records, and the percent sign starts an escape, so
    // each of them has to be escaped itself. The last two bytes are not valid UTF-8 and have to
    // pass unchanged.
    journal.model = "C:\\Modelle\\Lok mit\tTab\nund %20 \xE4\xFF";
    journal.time = -5;
    journal.directories = {"Resourcen\\Neu"};
    journal.files = {{1, "Resourcen\\a b.txt", true, false, {12, 13}, 99}, {7, "x", false, true, {0, 0}, {}}};
    // A missing text and an empty one mean different things: the first entry had nothing before,
    // the second has nothing after, and the third is empty on both sides but present.
    journal.entries = {{3, std::nullopt, "Textur{\tid(3)\t}"}, {-4, "Textur{\n\t\t}", std::nullopt}, {5, "", ""}};
    // The last number is the largest that 64 bits hold, so reading it through a signed type would
    // fail.
    journal.textureList = JournalTextureList{"Resourcen\\Parallels\\Texturen.txt", 1, 2, 3, 18446744073709551615u};
    const std::string text = JournalText(journal);
    EXPECT_EQ(ParseJournal(text), journal);
    // A record cut off by a kill is one that was never written.
    Journal shorter = journal;
    shorter.textureList.reset();
    // Without its last three characters the final record has no line feed. The parser drops it and
    // keeps the records before it.
    EXPECT_EQ(ParseJournal(text.substr(0, text.size() - 3)), shorter);
}

TEST(JournalFormat, RefusesWhatIsNotAJournal) {
    // A valid header stands before each record, so that the record is what has to be refused.
    // These lines are complete, unlike one cut off at the end, and one of them spoils the whole
    // journal.
    const std::string header = JournalHeader("C:\\M", 1);
    const char* records[] = {
        "file\t1\tx\t1\t0\t5\n",                  // a field missing
        "file\t1\tx\t2\t0\t5\t6\n",               // not a flag
        "file\t-1\tx\t1\t0\t5\t6\n",              // negative number
        "file\t1\tx\t1\t0\t5\t6\textra\n",        // a field too many
        "dir\tabc%4\n",                           // cut escape
        "dir\tabc%GG\n",                          // not hex
        "entry\t3\t*x\t-\n",                      // neither "-" nor "+"
        "entry\t99999999999\t-\t-\n",             // beyond int
        "list\tl\t1\t2\t3\t4\nlist\tl\t1\t2\t3\t4\n", // the list twice
        "made\t1\t5\n",                            // made before its file
        "file\t1\tx\t1\t0\t5\t6\nmade\t1\t5\nmade\t1\t6\n", // made twice
        "rm\t-rf\n",                              // unknown record
        "\n",                                     // empty line
    };
    for (const char* record : records)
        EXPECT_FALSE(ParseJournal(header + record)) << record;
    // An empty text, another format number, a header without its last line feed, and a record
    // before the header. A cut is forgiven in the records but not in the header.
    for (const std::string& text : {std::string(), std::string("Ruvinda-Journal\t2\nmodel\tx\ntime\t1\n"),
                                    header.substr(0, header.size() - 1), std::string("time\t1\n") + header})
        EXPECT_FALSE(ParseJournal(text)) << text;
    // The header alone is a valid journal, so the refusals above are due to the records added to
    // it.
    EXPECT_TRUE(ParseJournal(header));
}

} // namespace

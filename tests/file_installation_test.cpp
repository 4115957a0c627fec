/*
 * Runs install scripts against a model folder and a simulator folder on disk and checks the
 * result, the files left behind and the message boxes shown. The fixture's install() writes a
 * script, sets scripted answers and runs a fresh job: locate the simulator, probe the script,
 * install the files. The message recorder outlives that call, so asked() and the tests can look at
 * what was shown afterwards. The tests cover the question before a newer file is replaced, refused
 * paths and links, carrying on after a failure, and the making of folders.
 */
#include "installer/install_job.h"
#include "installer/string_table.h"
#include "platform/win/native_path.h"
#include "tests/support/installer_world.h"
#include "tests/support/scripted_messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// State of the target before the install, its time measured against the source's. The read-only
// values also lack the owner's write bit.
enum class Target { absent, older, same, newer, newerReadOnly, olderReadOnly };
// Which kinds of message box one install showed. The values tell neither their number nor their
// order, so tests that care about those read the recorder directly.
enum class Asked { nothing, question, copyFailed, questionThenCopyFailed };

// Looks at the owner's write bit alone. fs::status follows links, so for a link the answer is
// about the file it points at.
bool isWritable(const fs::path& p) {
    return (fs::status(p).permissions() & fs::perms::owner_write) != fs::perms::none;
}

class FileInstallation : public ::testing::Test {
protected:
    void SetUp() override { world.registerSimulator(); }

    // Returns what InstallFiles returns. Each call makes a new job and a new recorder, so messages
    // of an earlier call are gone, while files in both folders stay for the next one.
    bool install(const std::string& script, std::deque<int> answers = {}) {
        world.writeModel("InstSkript.txt", script);
        messages.reset(); // hand the seam back before the next script takes it
        messages = std::make_unique<ScriptedMessages>(std::move(answers));
        InstallJob job(world.modelDirectory());
        EXPECT_EQ(job.LocateSimulator(), S_OK);
        job.ScriptReader().Probe(world.modelDirectory() + "\\InstSkript.txt");
        return job.InstallFiles();
    }
    // Reduces the recorded boxes to one value and checks each caption on the way. A yes/no box
    // counts as the question, a plain OK box as the report of a failed copy.
    Asked asked() const {
        bool question = false, failed = false;
        for (const ui::MessageRequest& r : messages->asked()) {
            EXPECT_EQ(r.caption, "Ruvinda");
            // The low four bits hold the button set, and the mask drops the icon bits. The
            // comparison must be for equality, because MB_OK is zero and could not be found by
            // testing a bit.
            question |= (r.style & 0x0F) == ui::MB_YESNO;
            failed |= (r.style & 0x0F) == ui::MB_OK;
        }
        return question && failed ? Asked::questionThenCopyFailed
               : question         ? Asked::question
               : failed           ? Asked::copyFailed
                                  : Asked::nothing;
    }

    InstallerWorld world;
    std::unique_ptr<ScriptedMessages> messages;
};

// Yes keeps the newer file and counts as success, no replaces it. The rows with a missing source
// show that the question comes before the copy is tried: keeping the target still succeeds,
// replacing it ends in the failure message.
TEST_F(FileInstallation, AsksBeforeReplacingANewerFileAndCopiesOtherwise) {
    struct Case {
        const char* what;
        Target target;
        bool sourcePresent;
        std::deque<int> answers;
        bool result;
        Asked asked;
        bool replaced;
    } cases[] = {
        {"target absent", Target::absent, true, {}, true, Asked::nothing, true},
        {"target older", Target::older, true, {}, true, Asked::nothing, true},
        {"same time", Target::same, true, {}, true, Asked::nothing, true},
        {"newer, keep it", Target::newer, true, {ui::IDYES}, true, Asked::question, false},
        {"newer, replace it", Target::newer, true, {ui::IDNO}, true, Asked::question, true},
        {"newer read-only, keep it and its flag",
         Target::newerReadOnly,
         true,
         {ui::IDYES},
         true,
         Asked::question,
         false},
        {"read-only target fails", Target::olderReadOnly, true, {}, false, Asked::copyFailed, false},
        {"source missing, target present, replace",
         Target::older,
         false,
         {ui::IDNO},
         false,
         Asked::questionThenCopyFailed,
         false},
        {"source missing, target present, keep",
         Target::older,
         false,
         {ui::IDYES},
         true,
         Asked::question,
         false},
        {"source missing, target absent", Target::absent, false, {}, false, Asked::copyFailed, false},
    };
    // Taken once, so that all file times in the table are set from the same moment.
    const auto now = fs::file_time_type::clock::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string targetRelative = "Resourcen/Modelle/Neu/Tief/Lok.gsb";
        // Clears what the previous row left, including the folders, so that each row has to make
        // them again. A path that does not exist is no error for remove_all.
        fs::remove_all(world.simulator() / "Resourcen");
        fs::remove_all(world.model() / "Lok.gsb");
        if (c.sourcePresent) {
            const fs::path source = world.writeModel("Lok.gsb", "neu");
            fs::last_write_time(source, now - std::chrono::hours(1));
        }
        if (c.target != Target::absent) {
            const fs::path target = world.writeSimulator(targetRelative, "alt");
            // The offset counts from the source's time, one hour before now. Newer gives now, same
            // gives exactly the source's time, and older gives six hours before now.
            const auto offset = c.target == Target::same ? std::chrono::hours(0)
                                : c.target == Target::newer || c.target == Target::newerReadOnly
                                    ? std::chrono::hours(1)
                                    : -std::chrono::hours(5);
            fs::last_write_time(target, now - std::chrono::hours(1) + offset);
            if (c.target == Target::newerReadOnly || c.target == Target::olderReadOnly)
                fs::permissions(target, fs::perms::owner_write, fs::perm_options::remove);
        }
        EXPECT_EQ(
            install("Dateinstallation { { Lok.gsb >> Resourcen\\Modelle\\Neu\\Tief\\Lok.gsb } }", c.answers),
            c.result);
        EXPECT_EQ(asked(), c.asked);
        const fs::path target = world.simulator() / targetRelative;
        EXPECT_TRUE(fs::is_directory(target.parent_path())); // made even when the copy fails
        // An absent target whose copy failed has no content or time to compare, so that row goes
        // to the other branch.
        if (fs::exists(target)) {
            EXPECT_EQ(readNative(target), c.replaced ? "neu" : "alt");
            // A kept newer file stays read-only. The older read-only target is expected to be
            // writable although its copy failed, because the flag is cleared after the failure.
            EXPECT_EQ(isWritable(target), c.target != Target::newerReadOnly || c.replaced);
            if (c.replaced) {
                // An installed file carries the source's time, not the time of the copy. A second
                // run would therefore find equal times and ask nothing.
                EXPECT_EQ(fs::last_write_time(target), fs::last_write_time(world.model() / "Lok.gsb"));
            }
        } else {
            EXPECT_FALSE(c.replaced);
        }
    }
}

// One target that is both newer and read-only brings up both boxes in one run: the question,
// answered with no, then the failed copy.
TEST_F(FileInstallation, MessagesNameTheFilesInTheirOrder) {
    world.writeModel("a.txt", "neu");
    const fs::path target = world.writeSimulator("a.txt", "alt");
    fs::last_write_time(target, fs::last_write_time(world.model() / "a.txt") + std::chrono::hours(1));
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::remove);
    install("Dateinstallation{{a.txt>>a.txt}}", {ui::IDNO});
    const std::string source = (world.model() / "a.txt").string();
    // The message spells the target through the prefix's dosdevices entry for the drive, so the
    // expected text is built that way and not from world.simulator().
    const std::string installed = (world.prefix() / "dosdevices/c:/Programme/Vantrel/a.txt").string();
    // Must stop the test on a wrong count, since the lines below index both entries.
    ASSERT_EQ(messages->texts().size(), 2u);
    // The two texts take their files in opposite order: this one names the installed file first,
    // the failure text names the source first.
    EXPECT_EQ(messages->texts()[0], FormatString(IDS_TARGET_NEWER, installed, source));
    EXPECT_EQ(messages->asked()[0].style, ui::MB_YESNO | ui::MB_ICONQUESTION);
    EXPECT_EQ(messages->texts()[1], FormatString(IDS_COPY_FAILED, source, installed));
    EXPECT_EQ(messages->asked()[1].style, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    EXPECT_TRUE(isWritable(target)); // cleared after the failure, so the next run can install
    // The failed copy left the target's later time in place, so the second run asks again and
    // needs its own answer.
    EXPECT_TRUE(install("Dateinstallation{{a.txt>>a.txt}}", {ui::IDNO}));
    EXPECT_EQ(readNative(target), "neu");
}

// Each entry must end in the failure message and a false result, whether the bad path is the
// source or the target. Parent steps, rooted paths, drive letters and control characters are
// covered.
TEST_F(FileInstallation, RefusesPathsThatLeaveTheirFolders) {
    world.writeModel("a.txt", "x");
    const fs::path parent = world.simulator().parent_path();
    // Taking the write bit away gives the later check something to see: a reset that reached this
    // folder would set the bit again.
    fs::permissions(parent, fs::perms::owner_write, fs::perm_options::remove);
    using namespace std::string_literals;
    // The s suffix builds each string with its full length. A plain literal turned into
    // std::string would end at the zero byte, and that entry would test another path.
    for (const std::string& entry :
         {"a.txt>>..\\draussen.txt"s, "a.txt>>Resourcen\\..\\..\\draussen.txt"s, "a.txt>>\\tmp\\draussen.txt"s,
          "a.txt>>C:\\draussen.txt"s, "a.txt>>Z:draussen.txt"s, "..\\a.txt>>a.txt"s,
          "a.txt>>Resourcen/../../draussen.txt"s,
          "a.txt>>..\0\\draussen.txt"s, // the OS would read the path only up to the zero byte
          "a.txt>>Resourcen\x1b[2J.txt"s, "a\x7f.txt>>a.txt"s, "a.txt\x01>>a.txt"s}) {
        SCOPED_TRACE(entry);
        EXPECT_FALSE(install("Dateinstallation{{" + entry + "}}"));
        EXPECT_EQ(asked(), Asked::copyFailed);
    }
    EXPECT_FALSE(isWritable(parent)); // no attribute reset reached the simulator's parent folder
    // Has to come after the check above, which would otherwise see the bit set here.
    fs::permissions(parent, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_FALSE(fs::exists(world.simulator().parent_path() / "draussen.txt"));
    EXPECT_FALSE(fs::exists(world.prefix() / "drive_c" / "draussen.txt"));
    // Covers the entry whose source lies outside the model but whose target name is harmless.
    EXPECT_FALSE(fs::exists(world.simulator() / "a.txt"));
}

// A link in the model folder may lead to another of its files, never out of it.
TEST_F(FileInstallation, RefusesSourcesThatLinkOutOfTheModel) {
    // Lies outside both the model and the simulator, two levels above the latter.
    const fs::path secret = world.writeSimulator("../../geheim/id_rsa", "privat");
    world.writeModel("Texturen/a.dds", "a");
    fs::create_symlink(secret, world.model() / "schluessel.dds");
    // Links a whole folder, so the file reached through it is no link itself. Looking at the last
    // part of the path alone would miss it.
    fs::create_symlink(secret.parent_path(), world.model() / "ordner");
    fs::create_symlink("Texturen/a.dds", world.model() / "innen.dds");
    fs::create_symlink("fehlt.dds", world.model() / "kaputt.dds");
    // The link's text climbs out of the model and comes back in. It is accepted, so what counts is
    // where the link ends, not how it is written. The target relies on the model folder being
    // called Modell.
    fs::create_symlink("../Modell/Texturen", world.model() / "zurueck");
    struct Case {
        const char* source;
        bool installed;
    } cases[] = {
        {"schluessel.dds", false}, {"ordner\\id_rsa", false}, {"kaputt.dds", false},
        {"innen.dds", true},       {"zurueck\\a.dds", true},  {"Texturen\\a.dds", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(install(std::string("Dateinstallation{{") + c.source + ">>x.dds}}"), c.installed);
        EXPECT_EQ(asked(), c.installed ? Asked::nothing : Asked::copyFailed);
        EXPECT_EQ(fs::exists(world.simulator() / "x.dds"), c.installed);
        if (c.installed) {
            EXPECT_EQ(readNative(world.simulator() / "x.dds"), "a");
        }
        // Without this the next row would find the earlier copy, and a refused source would look
        // installed. Removing a missing file is no error.
        fs::remove(world.simulator() / "x.dds");
    }
}

// The copy fails on a write-protected target; making the target normal afterwards must not reach
// through a link to the user's file elsewhere.
TEST_F(FileInstallation, AFailedCopyOntoALinkLeavesWhatItPointsAt) {
    const fs::path source = world.writeModel("a.txt", "neu");
    const fs::path outside = world.writeSimulator("../../privat/notizen.txt", "privat");
    fs::last_write_time(outside, fs::last_write_time(source) - std::chrono::hours(1)); // no question
    fs::permissions(outside, fs::perms::owner_write, fs::perm_options::remove);
    // The simulator's a.txt is the link itself, while the file behind it is read-only and makes
    // the copy fail.
    fs::create_symlink(outside, world.simulator() / "a.txt");
    EXPECT_FALSE(install("Dateinstallation{{a.txt>>a.txt}}"));
    EXPECT_EQ(asked(), Asked::copyFailed);
    EXPECT_FALSE(isWritable(outside));
    EXPECT_EQ(readNative(outside), "privat");
}

// Of the four entries, the first and last are copied, b.txt fails because it was never written,
// and {c.txt} is passed over without a message. One failure is enough for a false result, but it
// does not stop the entries after it.
TEST_F(FileInstallation, KeepsGoingAfterAFailureAndSkipsEntriesWithoutArrow) {
    world.writeModel("a.txt", "a");
    world.writeModel("c.txt", "c");
    world.writeSimulator("resourcen/x", ""); // an existing folder in other letter case is used
    EXPECT_FALSE(install("Dateinstallation{{a.txt>>Resourcen\\a.txt}{b.txt>>b.txt}{c.txt}{c.txt>>C.TXT}}"));
    EXPECT_EQ(readNative(world.simulator() / "resourcen" / "a.txt"), "a");
    EXPECT_EQ(readNative(world.simulator() / "C.TXT"), "c");
    EXPECT_EQ(messages->asked().size(), 1u);
}

// A script without the block, an empty block and a missing script all count as success. The last
// one builds its job by hand, because install() would write the script again.
TEST_F(FileInstallation, NothingToInstallSucceeds) {
    EXPECT_TRUE(install("Texturskript{{1>>Textur{id(1)}}}"));
    EXPECT_TRUE(install("Dateinstallation{}"));
    fs::remove(world.model() / "InstSkript.txt");
    InstallJob job(world.modelDirectory());
    job.ScriptReader().Probe(world.modelDirectory() + "\\InstSkript.txt");
    EXPECT_TRUE(job.InstallFiles());
    // The recorder of the second install() is still in place here, so this also covers the job run
    // by hand.
    EXPECT_EQ(asked(), Asked::nothing);
}

std::string deep(const std::string& level, int levels) {
    std::string path;
    for (int i = 0; i < levels; ++i)
        path += level;
    return path;
}

// The last part of the path is taken as a file name and is not made as a folder. The table's order
// matters, as the second row repeats the first to find its folders present.
TEST_F(FileInstallation, EnsureDirectoryForMakesEveryLevel) {
    InstallJob job(world.modelDirectory());
    ASSERT_EQ(job.LocateSimulator(), S_OK); // its journal goes into the simulator, not the current folder
    const std::string root = "C:\\Programme\\Vantrel";
    // With a root of 20 characters, 1500 levels give a path of 3,026 characters, which must work,
    // and 16,000 levels give 32,026, which must be refused.
    struct Case {
        std::string path;
        bool result;
    } cases[] = {
        {root + "\\a\\b\\c\\d\\e\\f.txt", true},
        {root + "\\a\\b\\c\\d\\e\\f.txt", true}, // already there
        {root + "\\f.txt", true},
        {"C:\\x.txt", false}, // a bare drive is never made
        {root + deep("\\t", 1500) + "\\f.txt", true},
        {root + deep("\\u", 16000) + "\\f.txt", false}, // longer than the system takes: refused at once
        {"D:Vantrel\\Resourcen\\f.txt", false},          // drive-relative: no level has a parent
        {"Vantrel\\Resourcen\\f.txt", false},
        {"f.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(job.EnsureDirectoryFor(c.path), c.result) << c.path;
    EXPECT_TRUE(fs::is_directory(world.simulator() / "a/b/c/d/e"));
    world.writeSimulator("datei", "");
    EXPECT_TRUE(job.EnsureDirectoryFor(root + "\\datei\\x.txt")); // "already exists", as the system says
    // Here a folder would have to be made below the file datei, which cannot work. In the call
    // above datei is the last level, and its name being taken is enough.
    EXPECT_FALSE(job.EnsureDirectoryFor(root + "\\datei\\y\\x.txt"));
}

} // namespace

/*
 * Runs the Windows file layer against a real temporary folder. Each test lays out files with the
 * host's own calls, passes their paths in Windows form to a win:: function, and then reads the
 * disk again to see what happened. What must be refused and stay untouched gets as much attention
 * as what succeeds. Every test has its own TempDir, so none sees another's files; the umask, which
 * belongs to the whole process, is changed by one test and put back at its end.
 */
#include "platform/win/directory.h"
#include "platform/win/file_attributes.h"
#include "platform/win/file_copy.h"
#include "platform/win/file_replacement.h"
#include "platform/win/file_system.h"
#include "platform/win/file_times.h"
#include "platform/win/native_path.h"
#include "tests/support/installer_world.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Turns a host path into the form the functions under test take. A name before :: is looked up
// among namespaces and types only, so win::copyFile still reaches the namespace although this
// function has the same name.
std::string win(const fs::path& native) {
    return win::fromNative(native.string());
}

TEST(FileCopy, KeepsTheTimeOverwritesAndRefusesWhatItMust) {
    TempDir dir;
    // The length 9 is given because the text starts with a zero byte: without it the string would
    // end there and the source would be empty.
    const fs::path source = dir.write("quelle.bin", std::string("\0\1\2 Daten", 9));
    // Thirty hours back, so that a copy stamped with the current time cannot pass for one that
    // kept the source's time.
    const auto then = fs::last_write_time(source) - std::chrono::hours(30);
    fs::last_write_time(source, then);
    // The columns existing and readOnly describe the target before the copy; readOnly counts only
    // where existing has text, since otherwise no file is made.
    struct Case {
        const char* what;
        const char* target;
        std::string existing; // empty: no file there
        bool readOnly;
        bool failIfExists;
        bool copied;
    } cases[] = {
        {"new file", "neu.bin", "", false, false, true},
        {"overwrites", "alt.bin", "alter Inhalt", false, false, true},
        {"refuses to overwrite when asked", "alt2.bin", "alter Inhalt", false, true, false},
        {"read-only target fails and stays", "geschuetzt.bin", "alter Inhalt", true, false, false},
        {"missing folder", "fehlt/neu.bin", "", false, false, false},
    };
    for (const Case& c : cases) {
        const fs::path target = dir.path() / c.target;
        if (!c.existing.empty()) {
            dir.write(c.target, c.existing);
            // The write right goes only after the content is written, as the file could not be
            // filled afterwards.
            if (c.readOnly)
                fs::permissions(target, fs::perms::owner_write, fs::perm_options::remove);
        }
        EXPECT_EQ(win::copyFile(win(source), win(target), c.failIfExists), c.copied) << c.what;
        if (c.copied) {
            EXPECT_EQ(readNative(target), readNative(source)) << c.what;
            EXPECT_EQ(fs::last_write_time(target), then) << c.what;
        } else if (!c.existing.empty()) {
            // A refused copy must leave the old bytes, not an empty or half-written file.
            EXPECT_EQ(readNative(target), c.existing) << c.what;
        }
    }
    EXPECT_FALSE(win::copyFile(win(dir.path() / "gibtsnicht"), win(dir.path() / "x"), false));
    EXPECT_FALSE(win::copyFile(win(dir.path()), win(dir.path() / "ordner"), false)); // a folder is no file
    // Finished files end in .bin and do not match; a name that goes on after it, such as
    // neu.bin.1, does.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find(".bin."), std::string::npos) << "left behind: " << entry.path();
}

TEST(FileCopy, ReadOnlySourceGivesAReadOnlyCopyUntilAttributesAreNormal) {
    TempDir dir;
    const fs::path source = dir.write("q.txt", "x");
    fs::permissions(source, fs::perms::owner_write, fs::perm_options::remove);
    const fs::path target = dir.path() / "z.txt";
    ASSERT_TRUE(win::copyFile(win(source), win(target), false));
    EXPECT_TRUE(win::isReadOnly(win(target)));
    // Compared as a whole value, so a further attribute bit beside the read-only one would fail
    // too.
    EXPECT_EQ(win::fileAttributes(win(target)), win::FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(win::setFileAttributes(win(target), win::FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(win::isReadOnly(win(target)));
    EXPECT_EQ(win::fileAttributes(win(target)), win::FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(win::fileAttributes(win(dir.path())), win::FILE_ATTRIBUTE_DIRECTORY);
    // For a missing path the result tests false, which keeps it apart from a file with normal
    // attributes.
    EXPECT_FALSE(win::fileAttributes(win(dir.path() / "fehlt")));
    EXPECT_FALSE(win::setFileAttributes(win(dir.path() / "fehlt"), win::FILE_ATTRIBUTE_NORMAL));
}

// Permission, set-id and sticky bits without the file type. lstat looks at a link itself, not at
// what it points to. A failed call gives 0, the same as a file without any permission.
mode_t modeOf(const fs::path& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The names directly in the folder. A set makes the comparison independent of the order in which
// the folder lists them.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A copy never takes over set-id, sticky or others' write bits: it is a new file of this user.
TEST(FileCopy, GivesTheModeOfANewFileWriteProtectedWhenTheSourceIs) {
    TempDir dir;
    // The expected mode is 0666 without the umask's bits, and without all write bits when the
    // source's owner may not write. For 06555 and umask 022: 0666 becomes 0644, then 0444. For
    // 0600 and 022 the copy is 0644, wider than its source.
    struct Case {
        mode_t source;
        mode_t umask;
        mode_t copy;
    } cases[] = {
        {06777, 022, 0644}, {04755, 022, 0644}, {01666, 002, 0664}, {0600, 022, 0644},
        {0444, 022, 0444},  {06555, 022, 0444}, {0777, 077, 0600},  {0400, 077, 0400},
    };
    // umask can only be read by setting it, so 0 goes in to get the old value out.
    const mode_t saved = ::umask(0);
    for (const Case& c : cases) {
        const fs::path source = dir.write("quelle", "x");
        // chmod ignores the umask, so the source gets exactly the mode of the table, whatever mask
        // the round before has left.
        ASSERT_EQ(::chmod(source.c_str(), c.source), 0);
        ::umask(c.umask);
        const fs::path target = dir.path() / "kopie";
        ASSERT_TRUE(win::copyFile(win(source), win(target), false)) << std::oct << c.source;
        EXPECT_EQ(modeOf(target), c.copy) << std::oct << c.source << " umask " << c.umask;
        // Each round needs a missing target: a copy left with mode 0444 would be refused as
        // write-protected in the next one.
        fs::remove(target);
        fs::remove(source);
    }
    ::umask(saved);
}

// Only a missing file or a regular, writable one is replaced, by the copy as by the atomic write; a
// FIFO, a device behind a link, a folder and a write-protected file stay as they are.
TEST(FileReplacement, ReplacesOnlyAMissingOrARegularWritableFile) {
    TempDir dir;
    const fs::path source = dir.write("quelle.dds", "neu");
    enum class Kind { missing, regular, readOnly, fifo, deviceLink, folder };
    struct Case {
        const char* what;
        Kind kind;
        bool replaced;
    } cases[] = {
        {"missing", Kind::missing, true},      {"regular", Kind::regular, true},
        {"read-only", Kind::readOnly, false},  {"FIFO", Kind::fifo, false},
        {"link to /dev/null", Kind::deviceLink, false}, {"folder", Kind::folder, false},
    };
    using Writer = bool (*)(const std::string& source, const std::string& target);
    // Lambdas without captures convert to plain function pointers, so both writers go through the
    // same table. The atomic write ignores the source and writes the text the source holds, which
    // lets one expected content serve both.
    const std::pair<const char*, Writer> writers[] = {
        {"copyFile", [](const std::string& from, const std::string& to) { return win::copyFile(from, to, false); }},
        {"writeFileAtomic", [](const std::string&, const std::string& to) { return win::writeFileAtomic(to, "neu", 3); }},
    };
    for (const auto& [name, writer] : writers) {
        for (const Case& c : cases) {
            const fs::path target = dir.path() / "ziel.dds";
            switch (c.kind) {
            case Kind::missing:
                break;
            case Kind::regular:
            case Kind::readOnly:
                dir.write("ziel.dds", "alt");
                if (c.kind == Kind::readOnly)
                    fs::permissions(target, fs::perms::owner_write, fs::perm_options::remove);
                break;
            case Kind::fifo:
                ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
                break;
            case Kind::deviceLink:
                fs::create_symlink("/dev/null", target);
                break;
            case Kind::folder:
                fs::create_directory(target);
                break;
            }
            // Opening a FIFO for writing blocks until someone reads it, so a writer that opened
            // the target before looking at its kind would hang here.
            EXPECT_EQ(writer(win(source), win(target)), c.replaced) << name << ": " << c.what;
            if (c.replaced) {
                EXPECT_EQ(readNative(target), "neu") << name << ": " << c.what;
            } else if (c.kind == Kind::readOnly) {
                EXPECT_EQ(readNative(target), "alt") << name;
            } else if (c.kind == Kind::fifo) {
                EXPECT_TRUE(fs::is_fifo(target)) << name;
            } else if (c.kind == Kind::deviceLink) {
                EXPECT_TRUE(fs::is_symlink(target) && fs::is_character_file("/dev/null")) << name;
            }
            // Exactly the source and the target, in refused cases too: a temporary left behind
            // would be a third name.
            EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"quelle.dds", "ziel.dds"})) << name << ": " << c.what;
            // Handles every kind made above; for the link it removes the link and not the device.
            fs::remove_all(target);
        }
    }
}

// The temporary's name is short whatever the target's is, so the longest names a folder takes (255
// bytes) can be written; no temporary is left behind, not even by a kill before the end.
TEST(FileReplacement, LongNamesFitAndAKilledWriteLeavesNothing) {
    TempDir dir;
    const fs::path source = dir.write("q", "Inhalt");
    const std::string longest(255, 'n');
    ASSERT_TRUE(win::copyFile(win(source), win(dir.path() / longest), false));
    // The copy has created this name, so here a file is replaced; the next line creates a new one.
    ASSERT_TRUE(win::writeFileAtomic(win(dir.path() / longest), "neu", 3));
    ASSERT_TRUE(win::writeFileAtomic(win(dir.path() / std::string(254, 'm')), "neu", 3));
    EXPECT_EQ(readNative(dir.path() / longest), "neu");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"q", longest, std::string(254, 'm')}));

    // SIGKILL cannot be caught, so the child ends without running a destructor and nothing in the
    // process can clean up after the unfinished write.
    const pid_t child = fork();
    if (child == 0) {
        // Takes the host path directly, unlike the functions that are called through win().
        win::FileReplacement file((dir.path() / "q").string());
        file.write("halb", 4);
        ::kill(::getpid(), SIGKILL);
        // Reached only if the signal did not end the child; WIFSIGNALED is then false and the test
        // fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"q", longest, std::string(254, 'm')}));
    EXPECT_EQ(readNative(source), "Inhalt");
}

// Normal attributes after a failed copy onto a link must not make the link's target writable.
TEST(FileAttributes, AreSetOnTheFileNamedNeverThroughALink) {
    TempDir dir;
    const fs::path outside = dir.write("draussen/geheim.txt", "privat");
    fs::permissions(outside, fs::perms::owner_write, fs::perm_options::remove);
    const fs::path link = dir.path() / "verweis.txt";
    fs::create_symlink(outside, link);
    for (const unsigned attributes : {unsigned{win::FILE_ATTRIBUTE_NORMAL}, unsigned{win::FILE_ATTRIBUTE_READONLY}})
        EXPECT_FALSE(win::setFileAttributes(win(link), attributes));
    EXPECT_EQ(modeOf(outside) & S_IWUSR, 0u);
    // The same call on the file's own name works, so the refusals above come from the link and not
    // from the write protection.
    EXPECT_TRUE(win::setFileAttributes(win(outside), win::FILE_ATTRIBUTE_NORMAL));
    EXPECT_NE(modeOf(outside) & S_IWUSR, 0u);
}

TEST(FileTimes, ReadAndSetLastWriteTimeAsWindowsFileTimes) {
    TempDir dir;
    const fs::path file = dir.write("t.txt", "x");
    // 2001-09-09 01:46:40 UTC: 1e9 seconds after 1970.
    const win::FileTime time = (1000000000ull + 11644473600ull) * 10000000ull + 1234567;
    // FileTime counts steps of 100 ns from 1601, which lies 11644473600 s before 1970. The added
    // 1234567 steps are 0.1234567 s and show that fractions of a second survive the round trip.
    ASSERT_TRUE(win::setLastWriteTime(win(file), time));
    EXPECT_EQ(win::lastWriteTime(win(file)), time);
    EXPECT_FALSE(win::lastWriteTime(win(dir.path() / "fehlt")));
    EXPECT_FALSE(win::lastWriteTime(win(dir.path()))); // folders are not opened as files
    EXPECT_FALSE(win::setLastWriteTime(win(file), 5)); // before 1970 cannot be stored
    // A file from before 1970 still has a time, older than one from after.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {-86400, 0}};
    // Set through the host, since setLastWriteTime refuses times before 1970. UTIME_OMIT leaves
    // the access time alone; -86400 s is one day before 1970.
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(win::lastWriteTime(win(file)), (11644473600ull - 86400ull) * 10000000ull);
}

TEST(Directory, CreatesOneLevelAndTellsWhatIsAlreadyThere) {
    TempDir dir;
    dir.write("datei", "");
    // The order matters: \NEU finds the folder that \neu has just made. \a\b fails because its
    // parent a does not exist.
    struct Case {
        std::string relative;
        win::CreateDirectoryResult result;
    } cases[] = {
        {"\\neu", win::CreateDirectoryResult::created},
        {"\\NEU", win::CreateDirectoryResult::alreadyExists}, // matched in other letter case
        {"\\datei", win::CreateDirectoryResult::alreadyExists},
        {"\\a\\b", win::CreateDirectoryResult::failed},
        {"\\" + std::string(300, 'n'), win::CreateDirectoryResult::tooLong},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::createDirectory(win(dir.path()) + c.relative), c.result) << c.relative;
    EXPECT_TRUE(fs::is_directory(dir.path() / "neu"));
    EXPECT_FALSE(fs::exists(dir.path() / "NEU"));
}

} // namespace

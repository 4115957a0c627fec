#include "platform/win/directory.h"
#include "platform/win/file_attributes.h"
#include "platform/win/file_copy.h"
#include "platform/win/file_times.h"
#include "platform/win/native_path.h"
#include "tests/support/installer_world.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string win(const fs::path& native) {
    return win::fromNative(native.string());
}

TEST(FileCopy, KeepsTheTimeOverwritesAndRefusesWhatItMust) {
    TempDir dir;
    const fs::path source = dir.write("quelle.bin", std::string("\0\1\2 Daten", 9));
    const auto then = fs::last_write_time(source) - std::chrono::hours(30);
    fs::last_write_time(source, then);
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
            if (c.readOnly)
                fs::permissions(target, fs::perms::owner_write, fs::perm_options::remove);
        }
        EXPECT_EQ(win::copyFile(win(source), win(target), c.failIfExists), c.copied) << c.what;
        if (c.copied) {
            EXPECT_EQ(readNative(target), readNative(source)) << c.what;
            EXPECT_EQ(fs::last_write_time(target), then) << c.what;
        } else if (!c.existing.empty()) {
            EXPECT_EQ(readNative(target), c.existing) << c.what;
        }
    }
    EXPECT_FALSE(win::copyFile(win(dir.path() / "gibtsnicht"), win(dir.path() / "x"), false));
    EXPECT_FALSE(win::copyFile(win(dir.path()), win(dir.path() / "ordner"), false)); // a folder is no file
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
    EXPECT_EQ(win::fileAttributes(win(target)), win::FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(win::setFileAttributes(win(target), win::FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(win::isReadOnly(win(target)));
    EXPECT_EQ(win::fileAttributes(win(target)), win::FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(win::fileAttributes(win(dir.path())), win::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(win::fileAttributes(win(dir.path() / "fehlt")));
    EXPECT_FALSE(win::setFileAttributes(win(dir.path() / "fehlt"), win::FILE_ATTRIBUTE_NORMAL));
}

TEST(FileTimes, ReadAndSetLastWriteTimeAsWindowsFileTimes) {
    TempDir dir;
    const fs::path file = dir.write("t.txt", "x");
    // 2001-09-09 01:46:40 UTC: 1e9 seconds after 1970.
    const win::FileTime time = (1000000000ull + 11644473600ull) * 10000000ull + 1234567;
    ASSERT_TRUE(win::setLastWriteTime(win(file), time));
    EXPECT_EQ(win::lastWriteTime(win(file)), time);
    EXPECT_FALSE(win::lastWriteTime(win(dir.path() / "fehlt")));
    EXPECT_FALSE(win::lastWriteTime(win(dir.path()))); // folders are not opened as files
    EXPECT_FALSE(win::setLastWriteTime(win(file), 5)); // before 1970 cannot be stored
    // A file from before 1970 still has a time, older than one from after.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {-86400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(win::lastWriteTime(win(file)), (11644473600ull - 86400ull) * 10000000ull);
}

TEST(Directory, CreatesOneLevelAndTellsWhatIsAlreadyThere) {
    TempDir dir;
    dir.write("datei", "");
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

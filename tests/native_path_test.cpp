/*
 * Checks how Windows-style paths are turned into the names that exist on disk, and the file calls
 * that take such paths. Each part of a path is looked up in its folder, by exact name first and
 * then without regard to case, and parts that do not exist are passed on as new names. The path
 * tests compare whole native strings, so a wrong part anywhere in a path shows. Two tests change
 * state of the whole process, the WINEPREFIX variable and the current directory, and put it back
 * at their end.
 */
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Shares its name with the namespace. This works because a name before :: is looked up only among
// namespaces and types, so win::fromNative still means the namespace.
std::string win(const std::filesystem::path& native) {
    return win::fromNative(native.string());
}

TEST(NativePath, FromNativeTurnsSlashesIntoBackslashes) {
    EXPECT_EQ(win::fromNative("/home/u/Haus.body"), "\\home\\u\\Haus.body");
    EXPECT_EQ(win::fromNative("Haus.body"), "Haus.body");
}

TEST(NativePath, ResolvesEveryPartCaseInsensitively) {
    TempDir dir;
    dir.write("Resourcen/Parallels/Texturen.txt", "x");
    const std::string root = win(dir.path());
    // Both members are appended to the temporary folder. In the fourth case resourcen is matched
    // to Resourcen, Neu does not exist, and Datei.TXT after it is therefore copied as written.
    struct Case {
        std::string relative;
        std::string native;
    } cases[] = {
        {"\\Resourcen\\Parallels\\Texturen.txt", "/Resourcen/Parallels/Texturen.txt"},
        {"\\resourcen\\PARALLELS\\texturen.TXT", "/Resourcen/Parallels/Texturen.txt"},
        {"/resourcen/parallels/texturen.txt",
         "/Resourcen/Parallels/Texturen.txt"},                       // '/' splits at the boundary
        {"\\resourcen\\Neu\\Datei.TXT", "/Resourcen/Neu/Datei.TXT"}, // new parts keep their case
        {"\\RESOURCEN\\", "/Resourcen/"},
        {"\\Resourcen\\parallels\\Texturen.txt", "/Resourcen/Parallels/Texturen.txt"}, // exact, then not
        {"\\Resourcen\\Parallels\\..\\PARALLELS\\.\\texturen.txt",
         "/Resourcen/Parallels/../Parallels/./Texturen.txt"},
        {"\\fehlt\\..\\Resourcen", "/fehlt/../Resourcen"}, // nothing after a missing part is matched
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::toNative(root + c.relative), dir.path().string() + c.native) << c.relative;
}

// A folder unpacked from an old archive keeps its Windows-1252 name, one made today has UTF-8; a path
// may hold both kinds of parts.
TEST(NativePath, TakesAPartByItsHeldBytesWhenOnlyThoseExist) {
    TempDir dir;
    dir.write("Modell\xE4/Haus.body", "1252");
    // The literal is split because e is a hex digit and would otherwise become part of the escape
    // before it.
    dir.write("Stra\xC3\x9F" "e/Haus.body", "UTF-8");
    // E4 matches the folder that holds this very byte, while DF has to be converted to C3 9F to
    // find the other one.
    struct Case {
        std::string relative;
        std::string native;
    } cases[] = {
        {"\\Modell\xE4\\Haus.body", "/Modell\xE4/Haus.body"},
        {"\\MODELL\xE4\\haus.BODY", "/Modell\xE4/Haus.body"},
        {"\\Stra\xDF" "e\\Haus.body", "/Stra\xC3\x9F" "e/Haus.body"},
        {"\\Stra\xC3\x9F" "e\\Haus.body", "/Stra\xC3\x9F" "e/Haus.body"},
        {"\\Stra\xC3\x9F" "e\\..\\Modell\xE4\\Haus.body", "/Stra\xC3\x9F" "e/../Modell\xE4/Haus.body"},
        {"\\Neu\xE4\\x.txt", "/Neu\xC3\xA4/x.txt"}, // what does not exist is named in UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::toNative(win(dir.path()) + c.relative), dir.path().string() + c.native) << c.native;
    EXPECT_EQ(*win::readFile(win(dir.path()) + "\\modell\xE4\\Haus.body"), (win::Bytes{'1', '2', '5', '2'}));
}

// Deep trees resolve in a time that grows with the depth, not with its square.
TEST(NativePath, ResolvesDeepTrees) {
    TempDir dir;
    std::string exact, otherCase;
    for (int level = 0; level < 1000; ++level) {
        exact += "/Ab";
        // Levels 0 to 699 match exactly, level 700 only without regard to case, and the rest
        // exactly again. At three characters a level the path has about 3000, below the 4096 that
        // Linux allows.
        otherCase += level == 700 ? "\\aB" : "\\Ab";
    }
    std::filesystem::create_directories(dir.path().string() + exact);
    EXPECT_EQ(win::toNative(win(dir.path()) + otherCase + "\\Neu"), dir.path().string() + exact + "/Neu");
}

TEST(NativePath, PrefersTheExactNameAndElseTheFirstInByteOrder) {
    TempDir dir;
    dir.write("haus.body", "a");
    dir.write("Haus.body", "b");
    dir.write("HAUS.BODY", "c");
    EXPECT_EQ(win::toNative(win(dir.path()) + "\\haus.body"), (dir.path() / "haus.body").string());
    // No name matches exactly here. Capitals come before small letters in byte order, so HAUS.BODY
    // precedes Haus.body.
    EXPECT_EQ(win::toNative(win(dir.path()) + "\\hAus.body"), (dir.path() / "HAUS.BODY").string());
}

TEST(NativePath, DriveLettersGoThroughTheWinePrefix) {
    TempDir prefix;
    std::filesystem::create_directories(prefix.path() / "drive_c" / "Programme" / "VTR");
    std::filesystem::create_directories(prefix.path() / "dosdevices");
    // A relative link target counts from the folder of the link, so this leads to drive_c inside
    // the prefix.
    std::filesystem::create_directory_symlink("../drive_c", prefix.path() / "dosdevices" / "c:");
    const char* old = std::getenv("WINEPREFIX");
    // Copied, because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    // The extra slash at the end must not appear twice in the results.
    setenv("WINEPREFIX", (prefix.path().string() + "/").c_str(), 1);
    EXPECT_EQ(win::toNative("C:\\programme\\vtr"), prefix.path().string() + "/dosdevices/c:/Programme/VTR");
    EXPECT_EQ(win::toNative("c:"), prefix.path().string() + "/dosdevices/c:");
    EXPECT_TRUE(win::directoryExists("C:\\PROGRAMME\\Vtr"));
    // A variable that was not set before is removed again, not left behind empty.
    old ? setenv("WINEPREFIX", saved.c_str(), 1) : unsetenv("WINEPREFIX");
}

TEST(FileSystem, AtomicWriteReplacesOnlyWhenComplete) {
    TempDir dir;
    const std::string file = win(dir.path()) + "\\Texturen.txt";
    ASSERT_TRUE(win::writeFileAtomic(file, "alt", 3));
    EXPECT_EQ(*win::readFile(file), (win::Bytes{'a', 'l', 't'}));
    // The other spelling must reach the existing file; a second file would also break the count of
    // one entry below.
    ASSERT_TRUE(win::writeFileAtomic(win(dir.path()) + "\\TEXTUREN.TXT", "neu!", 4));
    EXPECT_EQ(*win::readFile(file), (win::Bytes{'n', 'e', 'u', '!'}));
    EXPECT_FALSE(win::writeFileAtomic(win(dir.path()) + "\\fehlt\\x.txt", "x", 1));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";
}

TEST(FileSystem, ReadFileRefusesMissingFoldersAndOversizedFiles) {
    TempDir dir;
    dir.write("a.bin", "12345");
    EXPECT_FALSE(win::readFile(win(dir.path()) + "\\fehlt.bin"));
    EXPECT_FALSE(win::readFile(win(dir.path())));
    // The file has 5 bytes, so a limit of 4 refuses it and a limit of exactly 5, in the next line,
    // still reads it.
    EXPECT_FALSE(win::readFile(win(dir.path()) + "\\a.bin", 4));
    EXPECT_EQ(win::readFile(win(dir.path()) + "\\A.BIN", 5)->size(), 5u);
}

TEST(FileSystem, CurrentDirectoryRoundTrips) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "Modell");
    const std::string before = win::currentDirectory();
    ASSERT_TRUE(win::setCurrentDirectory(win(dir.path()) + "\\MODELL"));
    // The temporary path may contain links, and canonical resolves them for the comparison.
    EXPECT_EQ(win::currentDirectory(), win(std::filesystem::canonical(dir.path() / "Modell")));
    EXPECT_FALSE(win::setCurrentDirectory(win(dir.path()) + "\\fehlt"));
    ASSERT_TRUE(win::setCurrentDirectory(before));
}

} // namespace

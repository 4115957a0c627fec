/*
 * Runs one table of paths through the path helpers and pins the directory, file name, extension,
 * stripped path and base name each must return.
 */
#include "editor/model/path_helpers.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* path;
    const char* dir;
    const char* fileName;
    const char* extension;
    const char* stripped;
    const char* baseName;
};

// Only a backslash separates, so models/a.b/Haus is a single file name whose last dot yields the
// extension b/Haus. C:\a.b\Haus has no extension, because its dot lies before the last backslash.
const PathCase pathCases[] = {
    {"Haus.body", ".", "Haus.body", "body", "Haus", "Haus"},
    {"C:\\Modelle\\Haus.body", "C:\\Modelle", "Haus.body", "body", "C:\\Modelle\\Haus", "Haus"},
    {"C:\\a.b\\Haus", "C:\\a.b", "Haus", "", "C:\\a.b\\Haus", "Haus"},
    {"C:\\x\\Haus.tar.body", "C:\\x", "Haus.tar.body", "body", "C:\\x\\Haus.tar", "Haus.tar"},
    {"models/a.b/Haus", ".", "models/a.b/Haus", "b/Haus", "models/a", "models/a"},
    {"C:\\Modelle\\", "C:\\Modelle", "", "", "C:\\Modelle\\", ""},
    {"", ".", "", "", "", ""},
    {"Haus.", ".", "Haus.", "", "Haus", "Haus"},
    {".body", ".", ".body", "body", "", ""},
};

TEST(PathHelpers, SplitWindowsPathsAtBackslashesOnly) {
    for (const PathCase& c : pathCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dirOf(c.path), c.dir);
        EXPECT_EQ(fileNameOf(c.path), c.fileName);
        EXPECT_EQ(extensionOf(c.path), c.extension);
        EXPECT_EQ(stripExtension(c.path), c.stripped);
        EXPECT_EQ(baseNameOf(c.path), c.baseName);
    }
}

} // namespace

/*
 * Checks that InstallScriptReader finds a named section of a script and hands out its entries one
 * at a time with the blanks removed. A table of scripts goes through readSection, which searches a
 * string and drains the reader into a Read for comparison. The second test works on a file
 * instead: Probe takes the path, FindSection looks for a section in that file, and ReadEntry
 * yields entries until the section ends or Close is called.
 */
#include "installer/install_script_reader.h"
#include "tests/support/temp_dir.h"

#include "platform/win/native_path.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Read {
    bool found = false;
    std::vector<std::string> entries;
};

// Calls ReadEntry until it returns false. After a failed search the loop is skipped, so a case
// with found == false must expect an empty list.
Read readSection(const std::string& script, const std::string& name) {
    InstallScriptReader reader;
    Read read;
    read.found = reader.FindSectionInText(script, name);
    std::string entry;
    while (read.found && reader.ReadEntry(entry))
        read.entries.push_back(entry);
    return read;
}

using Entries = std::vector<std::string>;

TEST(InstallScriptReader, FindsSectionsAndCutsEntries) {
    // The binary case passes explicit lengths because a std::string made from a plain literal
    // would stop at the first \0. Three bytes for D{{, five for \0 \x01 > > \xff and two for }}
    // make 10.
    struct Case {
        const char* what;
        std::string script;
        std::string section;
        bool found;
        Entries entries;
    } cases[] = {
        {"blanks vanish from entries",
         "Texturskript { { 12 >> Textur{ id(12) name(x.dds) } } }",
         "Texturskript",
         true,
         {"12>>Textur{id(12)name(x.dds)}"}},
        {"same entry without blanks",
         "Texturskript{{12>>Textur{id(12)name(x.dds)}}}",
         "Texturskript",
         true,
         {"12>>Textur{id(12)name(x.dds)}"}},
        {"blank inside the heading", "Textur skript{{1>>a}}", "Texturskript", true, {"1>>a"}},
        {"other letter case does not match", "texturskript{{1>>a}}", "Texturskript", false, {}},
        {"order of sections does not matter",
         "Texturskript{{1>>a}} Dateinstallation{{b>>c}}",
         "Dateinstallation",
         true,
         {"b>>c"}},
        {"only the first of two sections", "D{{a>>b}} D{{c>>d}}", "D", true, {"a>>b"}},
        {"heading inside another section's braces", "X{ D{{a>>b}} }", "D", false, {}},
        {"line breaks and tabs are blanks", "D\r\n{\r\n\t{ a b >> c }\r\n}\r\n", "D", true, {"ab>>c"}},
        {"nested braces kept", "D{{a{b{c}}d}}", "D", true, {"a{b{c}}d"}},
        {"entry cut off by the end is dropped", "D{{a>>b}{c>>d", "D", true, {"a>>b"}},
        {"entries end at a non-brace", "D{{a>>b}x{c>>d}}", "D", true, {"a>>b"}},
        {"lone closing brace before the heading", "} D{{a>>b}}", "D", true, {"a>>b"}},
        {"unbalanced group swallows the rest", "{ D{{a>>b}}", "D", false, {}},
        {"heading at the very end", "{xx} D", "D", true, {}},
        {"empty script", "", "D", false, {}},
        {"only blanks", " \t\r\n\v\f", "D", false, {}},
        {"binary bytes are characters",
         std::string("D{{\0\x01>>\xff}}", 10),
         "D",
         true,
         {std::string("\0\x01>>\xff", 5)}},
    };
    for (const Case& c : cases) {
        const Read read = readSection(c.script, c.section);
        EXPECT_EQ(read.found, c.found) << c.what;
        EXPECT_EQ(read.entries, c.entries) << c.what;
    }
}

// B is searched before A although A stands first in the file, so the second search cannot simply
// go on from where the first one stopped.
TEST(InstallScriptReader, ReadsTheStoredPathAnewForEverySection) {
    TempDir dir;
    const std::string path = win::fromNative(dir.write("InstSkript.txt", "A{{1>>x}} B{{2>>y}}").string());
    InstallScriptReader reader;
    EXPECT_TRUE(reader.Probe(path));
    std::string entry;
    EXPECT_FALSE(reader.ReadEntry(entry)); // Probe leaves nothing open
    ASSERT_TRUE(reader.FindSection("B"));
    ASSERT_TRUE(reader.ReadEntry(entry));
    EXPECT_EQ(entry, "2>>y");
    ASSERT_TRUE(reader.FindSection("A"));
    ASSERT_TRUE(reader.ReadEntry(entry));
    EXPECT_EQ(entry, "1>>x");
    reader.Close();
    EXPECT_FALSE(reader.ReadEntry(entry));

    EXPECT_FALSE(reader.Probe(path + ".fehlt"));
    // The failed Probe also drops the earlier path: section A exists in the first file, yet it is
    // no longer found.
    EXPECT_FALSE(reader.FindSection("A"));
    EXPECT_FALSE(reader.Probe(win::fromNative(dir.path().string()))); // a folder is no script
}

} // namespace

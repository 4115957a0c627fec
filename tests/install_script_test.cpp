/*
 * Checks the editor's reading of install scripts from the whole script down to single items. The
 * scripts in scriptCases go through readText, and the resulting file and texture entries are
 * compared with the expected ones. Further tests take the layers below on their own:
 * InstallScriptLexer cuts text into tokens and brace blocks, and nextItem splits the inside of a
 * block into key and value. The last test lets read() find the script in the current directory and
 * records the message shown when there is none.
 */
#include "editor/model/install_script.h"
#include "tests/support/recorded_output.h"
#include "tests/support/temp_dir.h"

#include "platform/win/file_system.h"
#include "platform/win/native_path.h"

#include <gtest/gtest.h>

namespace {

struct ExpectedTexture {
    std::int32_t id;
    // Null when the script gives no name(...); the comparison then expects an empty optional
    // instead of a file name.
    const char* file;
    // Script values are mapped, not copied. An entry with just an id is expected as 1, 1, 0, 0;
    // minfilter(5) gives minFilter 2 and mipFilter 2, minfilter(3) gives 2 and 1, and minfilter(6)
    // gives 1 and 0. opacity(1) gives transparency 2, billboarding(0) gives 1.
    std::int32_t minFilter, magFilter, mipFilter, transparency;
};

struct ScriptCase {
    const char* name;
    const char* text;
    // The return value of readText. False does not mean empty lists: entries completed before the
    // faulty one stay, as in the unknown-key case, where id 1 is kept and 2 and 3 are missing.
    bool result;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<ExpectedTexture> textures;
};

// Hands back the flag separately, so that a test can still look at the entries of a script whose
// read failed.
InstallScript readScript(std::string_view text, bool& result) {
    InstallScript script;
    result = script.readText(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return script;
}

// Order matters to this reader: a file section before the texture section is read, one after it is
// not. That is why the case with the malformed "{ a b c" behind the textures still expects true.
const ScriptCase scriptCases[] = {
    {"one full entry",
     "Texturskript\n{\n{ 1234 >> Textur{ id(1234) name(1234) minfilter(5) magfilter(1) opacity(1) } }\n}\n",
     true,
     {},
     {{1234, "1234.dds", 2, 2, 2, 2}}},
    {"minfilter 3 and 6",
     "Texturskript {\n{ 1 >> Textur{ id(1) minfilter(3) } }\n{ 2 >> Textur{ id(2) minfilter(6) } }\n}\n",
     true,
     {},
     {{1, nullptr, 2, 1, 1, 0}, {2, nullptr, 1, 1, 0, 0}}},
    {"billboarding(0) still cuts out",
     "Texturskript {\n{ 3 >> Textur{ id(3) billboarding(0) } }\n}\n",
     true,
     {},
     {{3, nullptr, 1, 1, 0, 1}}},
    {"a blank inside a value stays",
     "Texturskript {\n{ 4 >> Textur { ID ( 4) Name( my tex) } }\n}\n",
     true,
     {},
     {{4, "my tex.dds", 1, 1, 0, 0}}},
    {"the first of two entries with one id stays",
     "Texturskript {\n{ 7 >> Textur{ id(7) name(a) } }\n{ 7 >> Textur{ id(7) name(b) } }\n}\n",
     true,
     {},
     {{7, "a.dds", 1, 1, 0, 0}}},
    {"the block's id counts, not the number in front",
     "Texturskript {\n{ 8 >> Textur{ id(9) } }\n}\n",
     true,
     {},
     {{9, nullptr, 1, 1, 0, 0}}},
    {"a block split over two lines",
     "Texturskript {\n{ 1 >> Textur{ id(1) } }\n{ 2 >> Textur{ id(2)\n} }\n}\n",
     false,
     {},
     {{1, nullptr, 1, 1, 0, 0}}},
    {"an unknown key stops the read",
     "Texturskript {\n{ 1 >> Textur{ id(1) } }\n{ 2 >> Textur{ id(2) farbe(1) } }\n{ 3 >> Textur{ id(3) } "
     "}\n}\n",
     false,
     {},
     {{1, nullptr, 1, 1, 0, 0}}},
    {"a block closing at the very end of the file", "Texturskript {\n{ 1 >> Textur{ id(1) }", false, {}, {}},
    {"file installation only",
     "Dateinstallation {\n{ Haus.gsb >> Modelle\\Haus.gsb }\n}\n",
     true,
     {{"Haus.gsb", "Modelle\\Haus.gsb"}},
     {}},
    {"file entry without blanks", "Dateinstallation{{a>>b}}", true, {{"a", "b"}}, {}},
    {"file entry with two words before >>", "Dateinstallation {\n{ a b >> c }\n}\n", false, {}, {}},
    {"file installation section not closed", "Dateinstallation {\n{ a >> b }\n", false, {{"a", "b"}}, {}},
    {"texture script first: the file section after it is not read",
     "Texturskript {\n{ 5 >> Textur{ id(5) } }\n}\nDateinstallation {\n{ a b c\n",
     true,
     {},
     {{5, nullptr, 1, 1, 0, 0}}},
    {"both sections",
     "Dateinstallation\n{\n  { 0005.dds >> Texturen\\0005.dds }\n}\nTexturskript\n{\n  { 5 >> Textur{ id(5) "
     "name(0005) magfilter(0) minfilter(1) repeat_s(1) repeat_t(1) automipmap(1) } }\n}\n",
     true,
     {{"0005.dds", "Texturen\\0005.dds"}},
     {{5, "0005.dds", 2, 1, 0, 0}}},
    {"empty file", "", true, {}, {}},
    {"no section at all", "Hallo Welt\n", true, {}, {}},
    {"section names are case-sensitive", "texturskript {\n{ 1 >> Textur{ id(1) } }\n}\n", true, {}, {}},
    {"a lone > is an empty token", "Dateinstallation {\n{ a > b }\n}\n", false, {}, {}},
    {"CR LF line ends",
     "Texturskript\r\n{\r\n{ 6 >> Textur{ id(6) } }\r\n}\r\n",
     true,
     {},
     {{6, nullptr, 1, 1, 0, 0}}},
    {"texture section missing its brace", "Texturskript\n{ 1 >> Textur{ id(1) } }\n", false, {}, {}},
};

TEST(InstallScript, ReadsTheFormat) {
    for (const ScriptCase& c : scriptCases) {
        // Adds the case name to any failure below, which would otherwise show nothing but a line
        // shared by the whole table.
        SCOPED_TRACE(c.name);
        bool result = false;
        const InstallScript script = readScript(c.text, result);
        EXPECT_EQ(result, c.result);
        // The entries are reached through pointers, so their strings are copied into pairs that
        // compare by value.
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& entry : script.fileEntries)
            files.emplace_back(entry->source, entry->target);
        EXPECT_EQ(files, c.files);
        // Must stop on a mismatch, since the loop indexes both lists with the same i.
        ASSERT_EQ(script.textureEntries.size(), c.textures.size());
        for (std::size_t i = 0; i < c.textures.size(); ++i) {
            const TextureEntry& entry = script.textureEntries[i];
            const ExpectedTexture& expected = c.textures[i];
            EXPECT_EQ(entry.id, expected.id);
            EXPECT_EQ(entry.file, expected.file ? std::optional<std::string>(expected.file) : std::nullopt);
            EXPECT_EQ(entry.minFilter, expected.minFilter);
            EXPECT_EQ(entry.magFilter, expected.magFilter);
            EXPECT_EQ(entry.mipFilter, expected.mipFilter);
            EXPECT_EQ(entry.transparency, expected.transparency);
        }
    }
}

// The entry's line has 26 characters up to "name(", then 980 letters and 5 closing characters,
// 1011 in all and so more than one piece holds.
TEST(InstallScript, CutsLinesInto999CharacterPieces) {
    // A block reaching beyond 999 characters is cut, so its closing brace is in the next piece.
    const std::string longBlock =
        "Texturskript {\n{ 1 >> Textur{ id(1) name(" + std::string(980, 'n') + ") } }\n}\n";
    bool result = true;
    readScript(longBlock, result);
    EXPECT_FALSE(result);

    // 26 + 900 + 5 = 931 characters, so this line stays in one piece and the block is read whole.
    const std::string fits =
        "Texturskript {\n{ 1 >> Textur{ id(1) name(" + std::string(900, 'n') + ") } }\n}\n";
    const InstallScript script = readScript(fits, result);
    EXPECT_TRUE(result);
    ASSERT_EQ(script.textureEntries.size(), 1u);
    // 900 letters plus the four characters of the added ".dds".
    EXPECT_EQ(script.textureEntries[0].file->size(), 904u);
}

// The span owns no bytes. The tests pass string literals, whose storage lasts as long as the
// program.
InstallScriptLexer lexerOf(std::string_view text) {
    return InstallScriptLexer(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Braces and ">>" separate words even without blanks around them, and the blank line and the tab
// before x are skipped.
TEST(InstallScript, SplitsTokens) {
    InstallScriptLexer lexer = lexerOf("  Dateinstallation{a>>b}\n\n\tx>y");
    for (const char* expected : {"Dateinstallation", "{", "a", ">>", "b", "}", "x", "", ""}) {
        const auto token = lexer.nextToken();
        // An empty token is still a value, unlike an empty optional, so the last two rounds must
        // pass this check as well.
        ASSERT_TRUE(token);
        EXPECT_EQ(*token, expected); // a lone ">" gives an empty token and stays
    }
    EXPECT_FALSE(lexer.nextBlock()); // no "{" in what is left of the line
}

// Braces are matched by depth: the one closing {x} does not end the block. The block includes the
// word in front of its brace, and reading goes on right behind it with "rest". The rule about a
// block at the very end is also why the table's script ending in "id(1) }" yields no texture.
TEST(InstallScript, CutsBlocksWithinOneLine) {
    InstallScriptLexer lexer = lexerOf("\n\n\tTextur { id(1) {x} } rest\nTextur{ id(2) }");
    EXPECT_EQ(lexer.nextBlock(), "Textur { id(1) {x} }");
    EXPECT_EQ(lexer.nextToken(), "rest");
    EXPECT_FALSE(lexer.nextBlock()); // nothing follows the closing brace
}

// nextItem moves position past the item it returns, so repeated calls walk through the block.
// Blanks after the opening parenthesis are dropped, but those before the closing one stay in the
// value: "( 5 )" gives "5 ".
TEST(InstallScript, NextItemSplitsKeyAndValue) {
    std::size_t position = 0;
    const std::string_view block = "  min_filter1 ( 5 ) x(";
    const auto item = nextItem(block, position);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->key, "min_filter1");
    EXPECT_EQ(item->value, "5 ");
    EXPECT_EQ(block.substr(position), " x(");
    EXPECT_FALSE(nextItem(block, position)); // no closing parenthesis
    // A position at the end of the block gives no item, which is how a loop over the items would
    // finish.
    std::size_t end = block.size();
    EXPECT_FALSE(nextItem(block, end));
}

TEST(InstallScript, ReadsTheDefaultNameFromTheCurrentDirectoryAndWarnsWhenItIsMissing) {
    TempDir dir;
    // read() takes no path, so the test has to change the current directory. That setting belongs
    // to the whole process and is put back at the end for the tests that follow.
    const std::string previous = win::currentDirectory();
    ASSERT_TRUE(win::setCurrentDirectory(win::fromNative(dir.path().string())));
    RecordedOutput output;
    {
        InstallScript script;
        EXPECT_FALSE(script.read());
        ASSERT_EQ(output.messages().size(), 1u);
        // The message spells the name in lower case, while the file written below is called
        // InstSkript.txt and is found all the same.
        EXPECT_EQ(output.messages()[0].text, "Datei instskript.txt kann nicht geoeffnet werden!");
        EXPECT_EQ(output.messages()[0].caption, "");
        EXPECT_EQ(output.messages()[0].style, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    }
    dir.write("InstSkript.txt", "Texturskript {\n{ 1 >> Textur{ id(1) } }\n}\n");
    InstallScript script;
    EXPECT_TRUE(script.read());
    EXPECT_EQ(script.textureEntries.size(), 1u);
    win::setCurrentDirectory(previous);
}

} // namespace

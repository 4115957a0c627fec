/*
 * Checks TextureTable, which holds texture entries in the order they were added and finds them by
 * number, and the way a body file changes it. KeyedTextFile splits the text into sections and
 * keys, and applyBodyFile then finds or adds the entry for each texture section and sets the
 * values its keys name. Entries from a script can already be in the table, and the keys are laid
 * over them.
 */
#include "editor/model/keyed_text_file.h"
#include "editor/model/texture_table.h"

#include <gtest/gtest.h>

namespace {

// The table is taken by value, so a test can start from prepared entries and its own table stays
// as it was.
TextureTable tableFromBody(std::string_view body, TextureTable table = {}) {
    KeyedTextFile file;
    file.loadText(body);
    table.applyBodyFile(file);
    return table;
}

// The result is the entry's index, not its number; asking again for 7 gives 0 and adds nothing.
TEST(TextureTable, FindOrAddAppendsLinearEntriesOnce) {
    TextureTable table;
    EXPECT_EQ(table.findOrAdd(7), 0u);
    EXPECT_EQ(table.findOrAdd(-3), 1u);
    EXPECT_EQ(table.findOrAdd(7), 0u);
    ASSERT_EQ(table.size(), 2u);
    const TextureEntry& entry = table[0];
    EXPECT_EQ(entry.minFilter, filterLinear);
    EXPECT_EQ(entry.magFilter, filterLinear);
    EXPECT_EQ(entry.mipFilter, filterNone);
    // File and edit name start out absent, which is not the same as empty: an edit name that is
    // present but empty already makes a texture editable.
    EXPECT_FALSE(entry.file || entry.editName || entry.editable());
}

TEST(TextureTable, KeepsTheOrderOfAddingAndFindsEveryNumber) {
    TextureTable table;
    // Unsorted, with a negative number, zero and wide gaps, so an index that followed the numbers
    // instead of the order of adding would fail.
    const std::int32_t numbers[] = {9000, -1, 5, 70000, 0, 6};
    for (std::int32_t id : numbers)
        table.findOrAdd(id);
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        EXPECT_EQ(table[i].id, numbers[i]);
        EXPECT_EQ(table.find(numbers[i]), i);
        EXPECT_EQ(table.findOrAdd(numbers[i]), i);
    }
    // Number 4 lies right below the listed 5 and must still not be found.
    EXPECT_EQ(table.find(4), std::nullopt);
    // Clearing has to empty the lookup by number as well; otherwise 5 would still lead to its old
    // index 2.
    table.clear();
    EXPECT_EQ(table.find(5), std::nullopt);
    EXPECT_EQ(table.findOrAdd(5), 0u);
}

TEST(TextureTable, AddCopyKeepsTheFirstEntryOfANumber) {
    TextureTable table;
    TextureEntry first;
    first.id = 7;
    first.file = "a.dds";
    TextureEntry second = first;
    second.file = "b.dds";
    EXPECT_EQ(table.addCopy(first), 0u);
    // The second copy is dropped as a whole and the index of the first is returned. This is the
    // opposite of a body file, where a later value replaces an earlier one.
    EXPECT_EQ(table.addCopy(second), 0u);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].file, "a.dds");
}

// One [TexturN] section applied to a fresh table; the entry for N is looked at.
struct BodyCase {
    const char* name;
    const char* keys;
    // A plain function pointer, so the lambdas in the table cannot capture anything and must judge
    // by the entry alone.
    void (*expect)(const TextureEntry&);
};

// Keys are applied from top to bottom, and several cases use this: the first line sets a value
// that differs from the default, and the second shows whether a bad value keeps or resets it. An
// unreadable colour keeps the old one, while an unreadable transparency becomes 0.
const BodyCase bodyCases[] = {
    {"filters", "MaxFilter=punkt\nMinFilter=punkt\nMipFilter=linear\n",
     [](const TextureEntry& e) {
         // MaxFilter sets magFilter. In the entry punkt is stored as 1, linear as 2 and ohne as 0.
         EXPECT_EQ(e.magFilter, 1);
         EXPECT_EQ(e.minFilter, 1);
         EXPECT_EQ(e.mipFilter, 2);
     }},
    {"keys and values without case", "maxfilter=PUNKT\nMIPFILTER=Punkt\n",
     [](const TextureEntry& e) {
         EXPECT_EQ(e.magFilter, 1);
         EXPECT_EQ(e.mipFilter, 1);
     }},
    {"only the mip filter knows ohne", "MipFilter=linear\nMipFilter=ohne\nMinFilter=ohne\n",
     [](const TextureEntry& e) {
         // The mip filter is 0 from the start, so it is first set to linear to show that ohne
         // really changes it. For MinFilter the same word is unknown, and the default 2 stays.
         EXPECT_EQ(e.mipFilter, 0);
         EXPECT_EQ(e.minFilter, 2);
     }},
    {"an unknown filter changes nothing", "MaxFilter=bilinear\n",
     [](const TextureEntry& e) { EXPECT_EQ(e.magFilter, 2); }},
    {"a blank before the equals sign hides the key", "MaxFilter =punkt\n",
     [](const TextureEntry& e) { EXPECT_EQ(e.magFilter, 2); }},
    {"colour key without prefix", "TransFarbe=ff00ff\n",
     [](const TextureEntry& e) { EXPECT_EQ(e.transColour, 0xFF00FFu); }},
    {"colour key with prefix", "TransFarbe=0xFF00FF\n",
     [](const TextureEntry& e) { EXPECT_EQ(e.transColour, 0xFF00FFu); }},
    {"no hexadecimal number leaves the colour", "TransFarbe=00ff00\nTransFarbe=zz\n",
     [](const TextureEntry& e) { EXPECT_EQ(e.transColour, 0x00FF00u); }},
    {"transparency as a number", "transparent=2\n",
     [](const TextureEntry& e) { EXPECT_EQ(e.transparency, 2); }},
    {"transparency without a number", "transparent=2\ntransparent=ja\n",
     [](const TextureEntry& e) { EXPECT_EQ(e.transparency, 0); }},
    {"the last value wins", "File=a.bmp\nFile=b.bmp\nEdit=Alt\nEdit=Neu\n",
     [](const TextureEntry& e) {
         EXPECT_EQ(e.file, "b.bmp");
         EXPECT_EQ(e.editName, "Neu");
     }},
    {"an empty edit name makes the texture editable", "Edit=\n",
     [](const TextureEntry& e) {
         // The key alone decides, even with nothing behind the equals sign.
         EXPECT_TRUE(e.editable());
         EXPECT_EQ(e.editName, "");
     }},
    {"other keys are ignored", "Format=DXT1\n1024=ja\n",
     [](const TextureEntry& e) { EXPECT_FALSE(e.editable()); }},
};

TEST(TextureTable, AppliesTheKeysOfATextureSection) {
    for (const BodyCase& c : bodyCases) {
        SCOPED_TRACE(c.name);
        const TextureTable table = tableFromBody(std::string("[Textur7]\n") + c.keys);
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0].id, 7);
        c.expect(table[0]);
    }
}

TEST(TextureTable, TakesTheNumberAfterTextur) {
    struct Case {
        const char* section;
        std::vector<std::int32_t> ids; // entries after applying
    };
    // The word is matched without regard to case, a blank may follow it, and text after the digits
    // is ignored. A letter directly behind the word, as in Texture12, leaves no number to read.
    // Zero is refused, but a negative number is accepted.
    const Case cases[] = {
        {"Textur12", {12}}, {"textur 12", {12}}, {"TEXTUR12a", {12}}, {"Textur-3", {-3}},
        {"Texture12", {}},  {"Textur0", {}},     {"TexturX", {}},     {"Allgemein", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        const TextureTable table = tableFromBody(std::string("[") + c.section + "]\nEdit=x\n");
        std::vector<std::int32_t> ids;
        for (const TextureEntry& e : table)
            ids.push_back(e.id);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(TextureTable, KeysUnderAnInvalidSectionAreIgnoredUntilTheNextTextureSection) {
    // The heading alone is enough to add an entry, as [Textur1] has no keys. A section that is not
    // a valid texture must end the previous one, or Edit=a would land on texture 1.
    const TextureTable table =
        tableFromBody("[Textur1]\n[Textur0]\nEdit=a\n[Modell]\nEdit=b\n[Textur2]\nEdit=c\n");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_FALSE(table[0].editable());
    EXPECT_EQ(table[1].editName, "c");
}

TEST(TextureTable, BodyFileKeepsScriptValuesItDoesNotSet) {
    TextureTable script;
    TextureEntry fromScript;
    fromScript.id = 5;
    fromScript.file = "0005.dds";
    fromScript.transparency = 2;
    // Differs from the default 2, so an entry that was reset or built anew instead of changed
    // would be noticed below.
    fromScript.minFilter = 1;
    script.addCopy(fromScript);
    const TextureTable table = tableFromBody("[Textur5]\nFile=Bilder\\Dach.bmp\nEdit=Dach\n", script);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].file, "Bilder\\Dach.bmp");
    EXPECT_EQ(table[0].transparency, 2);
    EXPECT_EQ(table[0].minFilter, 1);
    EXPECT_TRUE(table[0].editable());
}

// Four is the least width, not a limit: 12345 keeps its five digits. The minus sign takes one of
// the four places, so -1 becomes -001.
TEST(TextureTable, DdsFileNamesHaveFourDigits) {
    EXPECT_EQ(ddsFileName(".", 5), ".\\0005.dds");
    EXPECT_EQ(ddsFileName("C:\\Modelle\\Haus", 1234), "C:\\Modelle\\Haus\\1234.dds");
    EXPECT_EQ(ddsFileName("x", 12345), "x\\12345.dds");
    EXPECT_EQ(ddsFileName("x", -1), "x\\-001.dds");
}

} // namespace

/*
 * Checks how KeyedTextFile turns text of sections and keys into an ordered list of items, and how
 * lookups search that list. The reading tests go through itemsOf, which flattens the items into
 * strings so that order, count and content are compared in one step. The later tests load an
 * object directly and ask it for values, where a null pointer means no such key and an empty
 * string is a real value.
 */
#include "editor/model/keyed_text_file.h"
#include "tests/support/temp_dir.h"

#include "platform/win/native_path.h"

#include <gtest/gtest.h>

namespace {

// Items as "[section]" or "key=value", to compare whole sequences.
std::vector<std::string> itemsOf(std::string_view text) {
    KeyedTextFile file;
    file.loadText(text);
    std::vector<std::string> items;
    // A section item has no use for its value, so the value is dereferenced for key items alone;
    // "key=" shows that an empty one is still present.
    for (const KeyedTextFile::Item& item : file.items())
        items.push_back(item.isSection() ? "[" + item.name + "]" : item.name + "=" + *item.value);
    return items;
}

struct ReadCase {
    const char* name;
    const char* text;
    std::vector<std::string> items;
};

const ReadCase readCases[] = {
    {"empty file", "", {}},
    {"blank lines", "\n  \n\t\n\r\n", {}},
    {"[] ends reading", "[A]\nx=1\n[]\n[B]\ny=2\n", {"[A]", "x=1"}},
    {"text after the bracket is ignored", "[Textur12] ; Dach\n", {"[Textur12]"}},
    {"no closing bracket", "[Textur12\nx=1\n", {"x=1"}},
    {"equals signs", "[S]\na=b=c\n=x\nkey=\n", {"[S]", "a=b=c", "=x", "key="}},
    {"nothing is trimmed but trailing blanks",
     "[S]\nMaxFilter = linear  \t\n",
     {"[S]", "MaxFilter = linear"}},
    {"lines without equals sign are ignored", "[S]\n; comment\nfree text\n", {"[S]"}},
    {"a leading blank hides a section", " [Textur1]\n", {}},
    {"CR LF ends a line, a stray CR stays", "[S]\r\na=1\r\nb=2\r\r\n", {"[S]", "a=1", "b=2\r"}},
    {"continuation joins the next line",
     "[S]\nFile=C:\\Bilder\\\nDach.bmp\n",
     {"[S]", "File=C:\\BilderDach.bmp"}},
    {"continuation keeps leading blanks", "[S]\na=x\\\n  y\n", {"[S]", "a=x  y"}},
    {"an empty line ends a continuation", "[S]\na=x\\\n\nb=y\n", {"[S]", "a=x", "b=y"}},
    {"a continued value swallows a section line",
     "[S]\na=x\\\n[Textur2]\nb=y\n",
     {"[S]", "a=x[Textur2]", "b=y"}},
    {"a continuation continues", "a=1\\\n2\\\n3\n", {"a=123"}},
};

TEST(KeyedTextFile, ReadsLinesIntoItems) {
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(itemsOf(c.text), c.items);
    }
}

TEST(KeyedTextFile, ZeroByteInsideALine) {
    // The explicit length 14 carries the text past the zero byte, where a plain C string would
    // end. The c behind the zero is dropped, and the next line is read as usual.
    EXPECT_EQ(itemsOf(std::string_view("[S]\na=b\0c\nd=e\n", 14)),
              (std::vector<std::string>{"[S]", "a=b", "d=e"}));
}

TEST(KeyedTextFile, CutsLongLinesInto1023CharacterPieces) {
    // The line has 2000 characters: a= and 1021 x make the first piece, and the other 977 x the
    // second.
    const std::string line = "a=" + std::string(1998, 'x');
    const std::vector<std::string> items = itemsOf(line + "\n");
    ASSERT_EQ(items.size(), 1u); // the second piece has no equals sign
    EXPECT_EQ(items[0].size(), 1023u);

    // The cut falls just before b=y, which is therefore read as a line of its own; the 1023 k hold
    // no equals sign and give no item.
    const std::string split = std::string(1023, 'k') + "b=y\n";
    EXPECT_EQ(itemsOf(split), (std::vector<std::string>{"b=y"}));
}

TEST(KeyedTextFile, LooksUpTheFirstSectionWithoutCase) {
    KeyedTextFile file;
    // MaxFilter comes twice, the second time with a blank before the equals sign, and the lookup
    // must give linear. The key early stands before any section, and even an empty section name
    // does not reach it.
    file.loadText("early=1\n[Textur1]\nMaxFilter=linear\nMaxFilter =punkt\n[Leer]\n[Textur1]\nEdit=Dach\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected; // null: none
    };
    const Case cases[] = {
        {"textur1", "maxfilter", "linear"},
        {"TEXTUR1", "MAXFILTER", "linear"},
        {"Textur1", "Edit", nullptr}, // only in the second section of that name
        {"Leer", "MaxFilter", nullptr},
        {"Textur2", "MaxFilter", nullptr},
        {"", "early", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        const std::string* value = file.value(c.section, c.key);
        if (c.expected) {
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(*value, c.expected);
        } else {
            EXPECT_EQ(value, nullptr);
        }
    }
}

TEST(KeyedTextFile, EmptyValueIsNotNone) {
    KeyedTextFile file;
    file.loadText("[S]\nkey=\n");
    ASSERT_NE(file.value("S", "key"), nullptr);
    EXPECT_EQ(*file.value("S", "key"), "");
}

TEST(KeyedTextFile, LoadsFromFileAndAddsNothingForAMissingOne) {
    TempDir dir;
    dir.write("Haus.body", "[Textur5]\nEdit=Wand\n");
    KeyedTextFile file;
    // The case differs from the name written above, yet the file must be found.
    file.load(win::fromNative((dir.path() / "HAUS.BODY").string()));
    ASSERT_NE(file.value("Textur5", "Edit"), nullptr);
    // The section and the key of the first load stay in place, hence two items.
    file.load(win::fromNative((dir.path() / "missing.body").string()));
    EXPECT_EQ(file.items().size(), 2u);
    file.clear();
    EXPECT_TRUE(file.items().empty());
}

} // namespace

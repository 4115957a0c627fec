/*
 * Checks how texture entries are merged into a texture list, first in memory and then through
 * files in an InstallerWorld. A list is first brought into one normalised layout, and an entry of
 * the form number>>block then replaces, removes or inserts a block in it. Small cases have results
 * written out by hand, which literal::merge must give too; that plain merge then serves as the
 * yardstick for generated lists too long to write out. The file tests drive InstallJob in a fixed
 * order: locate the simulator, set the list path, probe the script, merge.
 */
#include "installer/install_job.h"
#include "installer/texture_list_block.h"
#include "tests/support/installer_world.h"
#include "tests/support/literal_texture_merge.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <random>

namespace {

// Gives one block in the normalised layout: a tab after '{' and after ')', and a line break with
// two tabs after '}'. That trailing separator belongs to the result, so expected lists can be
// built by joining blocks without anything between them.
std::string block(int id, const std::string& name) {
    return "Textur{\tid(" + std::to_string(id) + ")\tname(" + name + ")\t}\n\t\t";
}

// Deliberately not normalised. Passed through NormaliseTextureList it must become head, block(1,
// "a"), block(5, "b") and tail, and the cases of the first test are written against that form.
const std::string listFile = "Texturen{\n  Textur{ id(1) name(a) }\n  Textur{ id(5) name(b) }\n}\n";
const std::string head = "Texturen{\t";
const std::string tail = "}\n\t\t";

// Applies the entries in the given order to one job, so a later entry sees what the earlier ones
// left. The list is assigned as it stands, so callers pass text that is already normalised.
std::string mergeInMemory(const std::string& loadedList, const std::vector<std::string>& entries) {
    InstallJob job("\\model");
    job.TextureList().Assign(loadedList);
    for (const std::string& entry : entries)
        job.MergeTextureEntry(entry);
    return job.TextureList().Str();
}

TEST(TextureListMerge, PlacesReplacesAndRemovesBlocksByNumber) {
    const std::string one = block(1, "a"), five = block(5, "b");
    // The expected texts show what an edit takes away: a block from "Textur{" to its closing
    // brace, but not the separator behind it. Replacing 5 therefore leaves two separators in a
    // row, the one the new block brings and the old one, and removing 5 leaves the old one alone
    // after block 1. An insertion removes nothing, so there the separators stay single.
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        std::string expected;
    } cases[] = {
        {"new number goes in front of the next higher",
         {"3>>Textur{id(3)name(c)}"},
         head + one + block(3, "c") + five + tail},
        {"listed number is replaced in place, its separator stays",
         {"5>>Textur{id(5)name(x)}"},
         head + one + block(5, "x") + "\n\t\t" + tail},
        {"number above all goes in front of the last brace",
         {"9>>Textur{id(9)name(c)}"},
         head + one + five + block(9, "c") + tail},
        {"number below all goes in front of the first",
         {"0>>Textur{id(0)name(c)}"},
         head + block(0, "c") + one + five + tail},
        {"empty block removes the listed texture", {"5>>"}, head + one + "\n\t\t" + tail},
        {"entry without >> is skipped", {"5Textur{id(5)name(x)}"}, head + one + five + tail},
        {"second entry of a new number replaces the first",
         {"3>>Textur{id(3)name(c)}", "3>>Textur{id(3)name(d)}"},
         head + one + block(3, "d") + "\n\t\t" + five + tail},
        {"number in front is what places the block",
         {"3>>Textur{id(7)name(c)}"},
         head + one + block(7, "c") + five + tail},
        {"nested braces get their separators",
         {"2>>Textur{id(2)x{y}}"},
         head + one + "Textur{\tid(2)\tx{\ty}\n\t\t}\n\t\t" + five + tail},
        {"negative and signed numbers convert as text",
         {"+3>>Textur{id(3)name(c)}", "-2>>Textur{id(-2)name(m)}"},
         head + block(-2, "m") + one + block(3, "c") + five + tail},
    };
    // The cases are only meaningful on this exact text, so a wrong normalisation ends the test
    // here instead of failing each case.
    const std::string loaded = NormaliseTextureList(listFile);
    ASSERT_EQ(loaded, head + one + five + tail);
    for (const Case& c : cases) {
        EXPECT_EQ(mergeInMemory(loaded, c.entries), c.expected) << c.what;
        // The plain merge is held to the handwritten results as well; without this, the generated
        // tests would only show that two merges agree, not that they are right.
        EXPECT_EQ(literal::merge(loaded, c.entries, literal::UpwardSearch::stepByStep), c.expected) << c.what;
    }
}

TEST(TextureListMerge, ListsWithoutBracesOrBlocksAppend) {
    // An entry is appended when there is nothing to anchor it. In the second case id(4) is listed
    // but no "Textur{" stands before it, so there is no block to replace and the key stays. In the
    // third, 9 is the next higher number, but it has no block start to insert in front of, and
    // there is no closing brace either.
    struct Case {
        std::string list;
        std::string entry;
        std::string expected;
    } cases[] = {
        {"", "4>>Textur{id(4)}", "Textur{\tid(4)\t}\n\t\t"},
        {"name(x)\tid(4)\t", "4>>Textur{id(4)}",
         "name(x)\tid(4)\tTextur{\tid(4)\t}\n\t\t"}, // key outside a block
        {"id(9)\t", "4>>N", "id(9)\tN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mergeInMemory(c.list, {c.entry}), c.expected) << c.list;
        EXPECT_EQ(literal::merge(c.list, {c.entry}, literal::UpwardSearch::stepByStep), c.expected) << c.list;
    }
}

TEST(TextureListMerge, NormalisesTheLoadedLayout) {
    // White space is dropped even inside names, so "a b.dds" becomes "ab.dds", and the layout's
    // own tabs and line breaks are then the only ones left. A zero byte is kept like any other
    // character; its strings are built with explicit lengths, 5 and 4, because a plain literal
    // would end at the zero.
    struct Case {
        std::string file, loaded;
    } cases[] = {
        {"Textur{ id(1)  name(a b.dds) }", "Textur{\tid(1)\tname(ab.dds)\t}\n\t\t"},
        {"Textur{\r\nid(1)\r\n}\r\n", "Textur{\tid(1)\t}\n\t\t"},
        {"  \t\n", ""},
        {"a\vb\fc", "abc"},
        {std::string("x\0y z", 5), std::string("x\0yz", 4)}, // bytes are bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormaliseTextureList(c.file), c.loaded);
        EXPECT_EQ(literal::normaliseLoaded(c.file), c.loaded);
    }
}

// Lists and scripts of every shape, far apart numbers, keys hidden inside other text, blocks without
// "Textur{", unbalanced braces: the fast merge must give the plain merge's text.
TEST(TextureListMerge, GivesThePlainMergesTextOnGeneratedLists) {
    // The pieces are chosen to mislead a search: "xid(3)" contains the key id(3) without being one
    // of its own, "i" and "Tex" are halves that match only when joined to their other half, and
    // single braces upset the nesting.
    const char* fragments[] = {"Textur{", "}",  "{",   "id(",  ")",      "xid(3)",
                               "i",       "d(", "Tex", "tur{", "name(q)"};
    // The standard fixes the output of mt19937 for a given seed, so the seed named in a failure
    // message is enough to rebuild the failing list and script.
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        // Even seeds space the numbers up to 5000 apart, odd seeds up to 3, so both long and short
        // ways to the next higher number occur.
        const bool sparse = seed % 2 == 0;
        const int blocks = static_cast<int>(random() % 3000);
        std::string file = "Texturen{\n";
        std::vector<int> ids;
        for (int i = 0, id = 0; i < blocks; ++i) {
            // The step is at least 1, so the numbers of the generated blocks rise strictly and
            // none is given twice; 2999 steps of 5000 stay far inside the int range.
            id += 1 + static_cast<int>(random() % (sparse ? 5000 : 3));
            ids.push_back(id);
            file += "Textur{ id(" + std::to_string(id) + ") name(" + std::to_string(id) + ") }\n";
            if (random() % 50 == 0)
                file += fragments[random() % std::size(fragments)];
        }
        file += "}\n";
        // With no blocks at all this is 0, and the entries then draw their numbers from -5 to 14.
        const unsigned highest = ids.empty() ? 0u : static_cast<unsigned>(ids.back());
        std::vector<std::string> entries;
        const int count = 1 + static_cast<int>(random() % 200);
        for (int i = 0; i < count; ++i) {
            // About a third of the entries aim at a listed number, to replace or remove it. The
            // others run from -5 to 14 above the highest, so they also fall below and above
            // everything listed. The check for an empty list must come first, since a remainder by
            // zero is undefined.
            const int id = !ids.empty() && random() % 3 == 0
                               ? ids[random() % ids.size()]
                               : static_cast<int>(random() % (highest + 20)) - 5;
            // The running index in the name makes the bodies differ, so keeping the wrong one of
            // two entries for the same number shows in the text.
            std::string body = "Textur{id(" + std::to_string(id) + ")name(n" + std::to_string(i) + ")}";
            // Of eight draws, one gives an empty body that removes, one a bare fragment without a
            // complete block, and one a block followed by a stray "}{", which leaves the totals of
            // braces equal but their order broken.
            switch (random() % 8) {
            case 0:
                body.clear();
                break;
            case 1:
                body = fragments[random() % std::size(fragments)];
                break;
            case 2:
                body += "}{";
                break;
            default:
                break;
            }
            entries.push_back(std::to_string(id) + ">>" + body);
        }
        const std::string loaded = NormaliseTextureList(file);
        // Both variants of the plain merge take a turn as reference; UpwardSearchesAgreeEachStep
        // compares them with each other.
        const auto search = sparse ? literal::UpwardSearch::oneScan : literal::UpwardSearch::stepByStep;
        ASSERT_EQ(mergeInMemory(loaded, entries), literal::merge(loaded, entries, search)) << "seed " << seed;
    }
}

// Long lists that span many chunks, merged with scripts that replace listed numbers, remove them,
// repeat them, carry numbers listed twice far apart, sit at the top of the int range or past it,
// and now and then bring a block longer than a chunk: the text must be the plain merge's, byte for
// byte, and so must the file written from it.
TEST(TextureListMerge, GivesThePlainMergesTextOnLongListsAndScripts) {
    // The blocks field is an upper bound, as the numbers stop at INT_MAX. With seed 14 all 3000
    // still fit: they start 9000 below INT_MAX and climb by at most 2999 * 3 = 8997. Seed 15
    // starts one above INT_MIN, so entries can fall below the int range as well.
    struct Case {
        unsigned seed;
        int blocks;
        int entries;
        long long lowest;   // of the listed numbers
        int gap;            // listed numbers step up by 1 to gap
        int repeatedBlocks; // listed numbers given a second block at a random place
    } cases[] = {
        {11, 300, 60, 0, 3, 5},
        {12, 4000, 400, 1000, 40, 30},
        {13, 9000, 300, 0, 2000, 60},
        {14, 3000, 300, INT_MAX - 9000LL, 3, 20},
        {15, 2000, 300, INT_MIN + 1LL, 2, 20},
    };
    for (const Case& c : cases) {
        std::mt19937 random(c.seed);
        std::vector<long long> ids;
        // The counter is a long long so that it can step past INT_MAX and end the loop; an int
        // would overflow there.
        for (long long id = c.lowest; static_cast<int>(ids.size()) < c.blocks && id <= INT_MAX;
             id += 1 + static_cast<int>(random() % c.gap))
            ids.push_back(id);
        std::vector<std::string> blocks;
        for (const long long id : ids)
            blocks.push_back("Textur{ id(" + std::to_string(id) + ") name(t" + std::to_string(id) +
                             ".dds) minfilter(5) }\n");
        std::vector<long long> repeated;
        for (int i = 0; i < c.repeatedBlocks; ++i) {
            // The same number may be drawn more than once and so get a third block or more. The
            // new block lands in front of a random existing one, before or after the original, so
            // which of them comes first in the list is left to chance.
            const long long id = repeated.emplace_back(ids[random() % ids.size()]);
            blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(random() % blocks.size()),
                          "Textur{ id(" + std::to_string(id) + ") name(second) }\n");
        }
        std::string file = "Texturen{\n";
        for (const std::string& b : blocks)
            file += b;
        file += "}\n";

        std::vector<std::string> entries;
        for (int i = 0; i < c.entries; ++i) {
            std::string number;
            switch (random() % 11) {
            case 0:
            case 1:
            case 2: // a listed number
                number = std::to_string(ids[random() % ids.size()]);
                break;
            case 3: // the number of an earlier entry
                number = entries.empty() ? "0" : entries[random() % entries.size()];
                // The earlier entry is cut back to its number. The fallback "0" has no ">>", and
                // substr then keeps all of it.
                number = number.substr(0, number.find(">>"));
                break;
            case 4: // a number listed twice, its first block removed and the second found next
                number = std::to_string(repeated[random() % repeated.size()]);
                // This removal goes in as an extra entry before the usual one for the same number,
                // so a script can hold more entries than c.entries.
                entries.push_back(number + ">>");
                break;
            case 5: // at or past the top of the range
                // Gives INT_MAX - 2 to INT_MAX, or the same plus 5, which is 2147483650 to
                // 2147483652 and no longer fits an int.
                number = std::to_string(static_cast<long long>(INT_MAX) - static_cast<int>(random() % 3) +
                                        static_cast<int>(random() % 2) * 5);
                break;
            default: // anywhere from below the lowest to above the highest
                // Runs from 50 below the lowest to 49 above the highest number. For the list that
                // starts at INT_MIN + 1 the low end lies outside the int range, which is why the
                // sum is made in long long.
                number = std::to_string(ids.front() - 50 +
                                        static_cast<long long>(random() % static_cast<unsigned>(
                                                                   ids.back() - ids.front() + 100)));
                break;
            }
            // The body carries the number as the conversion gives it, while the entry keeps its
            // original text in front. For 2147483650 the entry starts with that text, but its
            // block says id(2147483647).
            const int id = ToInt(number);
            std::string body;
            switch (random() % 12) {
            case 0: // removes the listed texture
                break;
            case 1: // longer than a chunk
                body = "Textur{id(" + std::to_string(id) + ")name(" + std::string(9000, 'x') + ")}";
                break;
            default:
                body = "Textur{id(" + std::to_string(id) + ")name(n" + std::to_string(i) + ")}";
                break;
            }
            entries.push_back(number + ">>" + body);
        }

        const std::string loaded = NormaliseTextureList(file);
        const std::string expected = literal::merge(loaded, entries, literal::UpwardSearch::oneScan);
        // Repeats the steps of mergeInMemory because the job must live on: the written form is
        // made from its list, not from the text.
        InstallJob job("\\model");
        job.TextureList().Assign(loaded);
        for (const std::string& entry : entries)
            job.MergeTextureEntry(entry);
        ASSERT_EQ(job.TextureList().Str(), expected) << "seed " << c.seed;
        std::string written;
        // The list holds bare line feeds in memory; the file form has a carriage return in front
        // of each, with no other difference.
        for (const char ch : expected)
            written += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(TextureListFile(job.TextureList()), written) << "seed " << c.seed;
    }
}

TEST(TextureListMerge, UpwardSearchesAgreeEachStep) {
    // The numbers are out of order on purpose: for -3 the next higher number is 3, although block
    // 10 stands earlier in the text.
    const std::string list = NormaliseTextureList("L{ Textur{ id(10) } Textur{ id(3) } Textur{ id(700) } }");
    // Starting at -3 in steps of 7 the loop misses 3, 10 and 700, so each entry is new and has to
    // look upward. The last ones, 704, 711 and 718, find no higher number.
    for (int id = -3; id < 720; id += 7) {
        const std::vector<std::string> entries{std::to_string(id) + ">>Textur{id(" + std::to_string(id) +
                                               ")}"};
        EXPECT_EQ(literal::merge(list, entries, literal::UpwardSearch::stepByStep),
                  literal::merge(list, entries, literal::UpwardSearch::oneScan))
            << id;
        EXPECT_EQ(mergeInMemory(list, entries), literal::merge(list, entries, literal::UpwardSearch::oneScan))
            << id;
    }
}

// googletest builds a new fixture for each test, so the files in world are not shared between
// tests. Within one test they are, and several calls of merge work on the same list.
class TextureListFiles : public ::testing::Test {
protected:
    void SetUp() override { world.registerSimulator(); }
    // Writes the script and runs one merge with a new job, so nothing but the files carries over
    // between calls. It returns a value, which rules out the ASSERT macros; a failed preparation
    // is reported and the merge is still tried.
    bool merge(const std::string& script) {
        world.writeModel("InstSkript.txt", script);
        InstallJob job(world.modelDirectory());
        EXPECT_EQ(job.LocateSimulator(), S_OK);
        job.SetTextureListPath(std::string(InstallerWorld::simulatorDirectory) +
                               "Resourcen\\Parallels\\Texturen.txt");
        EXPECT_TRUE(job.ScriptReader().Probe(world.modelDirectory() + "\\InstSkript.txt"));
        return job.MergeTextureScript();
    }
    InstallerWorld world;
    // Names the same file as the path given to SetTextureListPath, here relative to the simulator
    // folder and with forward slashes. If one changes, the other must follow, or the tests would
    // look at a file the job does not touch.
    const std::string listPath = "Resourcen/Parallels/Texturen.txt";
};

TEST_F(TextureListFiles, WritesTheMergedListWithCarriageReturns) {
    world.writeSimulator(listPath, "Texturen{\nTextur{ id(1) name(a b.dds) }\n}\n");
    ASSERT_TRUE(merge("Texturskript { { 12 >> Textur{ id(12) name(x.dds) } } }"));
    EXPECT_EQ(
        world.readSimulator(listPath),
        "Texturen{\tTextur{\tid(1)\tname(ab.dds)\t}\r\n\t\tTextur{\tid(12)\tname(x.dds)\t}\r\n\t\t}\r\n\t\t");
}

// A section without entries counts as success, not as nothing to do: the list is still loaded,
// normalised and written back.
TEST_F(TextureListFiles, EmptySectionStillRewritesInTheNormalisedLayout) {
    world.writeSimulator(listPath, "Texturen{ Textur{ id(1) } }");
    ASSERT_TRUE(merge("Texturskript{}"));
    EXPECT_EQ(world.readSimulator(listPath), "Texturen{\tTextur{\tid(1)\t}\r\n\t\t}\r\n\t\t");
}

TEST_F(TextureListFiles, FailuresLeaveTheListAsItWas) {
    const std::string original = "Texturen{ Textur{ id(1) } }";
    struct Case {
        const char* what;
        std::string script;
        bool readOnly;
    } cases[] = {
        {"no texture section", "Dateinstallation{{a>>b}}", false},
        {"section only inside another", "Dateinstallation{ Texturskript{ {2>>Textur{id(2)}} } }", false},
        {"read-only list", "Texturskript{{2>>Textur{id(2)}}}", true},
    };
    // The list is written afresh for each case, so a case that wrongly changed it cannot spoil the
    // next.
    for (const Case& c : cases) {
        const auto file = world.writeSimulator(listPath, original);
        if (c.readOnly)
            std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        EXPECT_FALSE(merge(c.script)) << c.what;
        EXPECT_EQ(world.readSimulator(listPath), original) << c.what;
        // Gives the write permission back so that the next round can write the file; where it was
        // not taken away this changes nothing.
        std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
    // With no list on disk the merge must fail without creating one.
    std::filesystem::remove(world.simulator() / listPath);
    EXPECT_FALSE(merge("Texturskript{{2>>Textur{id(2)}}}"));
    EXPECT_FALSE(std::filesystem::exists(world.simulator() / listPath));
}

TEST_F(TextureListFiles, EntryCutOffByTheEndIsDroppedAndTheRestSaved) {
    world.writeSimulator(listPath, "L{ Textur{ id(1) } }");
    // The last entry lacks its own closing brace and so does the section. Entry 2 was complete
    // before that point, so it is merged and the call succeeds.
    ASSERT_TRUE(merge("Texturskript{ {2>>Textur{id(2)}} {3>>Textur{id(3)}"));
    EXPECT_EQ(world.readSimulator(listPath),
              "L{\tTextur{\tid(1)\t}\r\n\t\tTextur{\tid(2)\t}\r\n\t\t}\r\n\t\t");
}

// Files too large to hold, or not files at all: the step fails and nothing on disk changes.
TEST_F(TextureListFiles, OversizedOrOddFilesAreLeftAlone) {
    namespace fs = std::filesystem;
    const std::string original = "Texturen{ Textur{ id(1) } }";
    const std::string script = "Texturskript{{2>>Textur{id(2)}}}";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> check;
    } cases[] = {
        {"list above the size limit",
         [&] { fs::resize_file(world.simulator() / listPath, InstallJob::maxTextureListBytes + 1); },
         [&] {
             // One byte above the limit is the smallest size that must be refused. The size alone
             // is compared, since a rewritten list would be far shorter.
             EXPECT_EQ(fs::file_size(world.simulator() / listPath), InstallJob::maxTextureListBytes + 1);
         }},
        {"list is a folder",
         [&] {
             // The file has to go first, because a folder cannot be created under a name that a
             // file still holds.
             fs::remove(world.simulator() / listPath);
             fs::create_directory(world.simulator() / listPath);
         },
         [&] { EXPECT_TRUE(fs::is_directory(world.simulator() / listPath)); }},
        {"script above the size limit",
         [&] {
             world.writeModel("InstSkript.txt", script);
             fs::resize_file(world.model() / "InstSkript.txt", InstallScriptReader::maxScriptBytes + 1);
         },
         [&] { EXPECT_EQ(world.readSimulator(listPath), original); }},
    };
    for (const Case& c : cases) {
        // The folder case leaves a directory under this name, which would stand in the way of
        // writing the list, so whatever is there is removed first.
        fs::remove_all(world.simulator() / listPath);
        world.writeSimulator(listPath, original);
        world.writeModel("InstSkript.txt", script);
        c.prepare();
        // The fixture's merge is not used here: it would write a normal script over the oversized
        // one and expects Probe to succeed.
        InstallJob job(world.modelDirectory());
        ASSERT_EQ(job.LocateSimulator(), S_OK);
        job.SetTextureListPath(std::string(InstallerWorld::simulatorDirectory) +
                               "Resourcen\\Parallels\\Texturen.txt");
        // The result is left open, because an oversized script may be turned down here already;
        // what counts is that the merge then fails.
        job.ScriptReader().Probe(world.modelDirectory() + "\\InstSkript.txt");
        EXPECT_FALSE(job.MergeTextureScript()) << c.what;
        c.check();
    }
}

} // namespace

/*
 * Compares TextureListText, which keeps its text in chunks, with a plain string that gets the same
 * random inserts and erases. After each edit both answer the same questions about keys, block
 * starts and braces, so an error at a chunk border shows up as a different position. Two smaller
 * tests fix how numbers are converted and where a brace search ends.
 */
#include "installer/texture_list_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace {

// The same questions answered on a plain string.
struct Plain {
    std::string text;
    // Matches the exact spelling only: "id(007)" is not key 7, while "xid(7)" does contain it. The
    // first match counts, and npos means none.
    std::size_t findKey(int n) const { return text.find("id(" + std::to_string(n) + ")"); }
    // A block that starts exactly at pos counts as well.
    std::size_t textureBefore(std::size_t pos) const { return text.rfind("Textur{", pos); }
    // Tries one number after another and returns the number itself, not its position.
    std::optional<int> lowestKey(int low, int high) const {
        for (int n = low; n <= high; ++n)
            if (findKey(n) != std::string::npos)
                return n;
        return std::nullopt;
    }
    std::size_t lastBrace() const { return text.rfind('}'); }
    std::size_t afterLastId() const {
        const std::size_t at = text.rfind("id(");
        // npos is passed on as it is; adding 3 would wrap it round to 2, which looks like a real
        // position.
        return at == std::string::npos ? at : at + 3;
    }
};

// Random inserts and erases, mostly without white space so that chunks must join, and with pieces
// of keys that only form a key across an edit.
TEST(TextureListText, AnswersLikeAPlainStringThroughRandomEdits) {
    const char* pieces[] = {"Textur{", "id(", "7)",     "12)",       "i",   "d(", "Tex",  "tur{", "}",
                            "{",       "\t",  "\n\t\t", "name(abc)", "-3)", "0)", "007)", "x"};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        std::string initial;
        const int n = static_cast<int>(random() % 6000);
        for (int i = 0; i < n; ++i)
            initial += pieces[random() % std::size(pieces)];
        TextureListText list(initial);
        Plain plain{initial};
        for (int step = 0; step < 300; ++step) {
            // The position may equal the size, so inserts at the very end and erases that find
            // nothing to remove are covered too.
            const std::size_t pos = plain.text.empty() ? 0 : random() % (plain.text.size() + 1);
            if (random() % 3 != 0) {
                std::string insert;
                // About one insert in ten can bring up to 3000 pieces at once, the others at most
                // 6.
                const int count = 1 + static_cast<int>(random() % (random() % 10 == 0 ? 3000 : 6));
                for (int i = 0; i < count; ++i)
                    insert += pieces[random() % std::size(pieces)];
                list.Insert(pos, insert);
                plain.text.insert(std::min(pos, plain.text.size()), insert);
            } else {
                const std::size_t count = random() % 400;
                // The count may reach past the end and must then be clipped as std::string does
                // it: with 10 characters, position 8 and count 399, two are removed.
                list.Erase(pos, count);
                if (pos < plain.text.size())
                    plain.text.erase(pos, count);
            }
            ASSERT_EQ(list.Size(), plain.text.size());
            for (const int key : {7, 12, -3, 0})
                ASSERT_EQ(list.FindKey(key), plain.findKey(key)) << "seed " << seed << " step " << step;
            // The pieces spell 7 and 12, but an erase can make other keys, such as id(2) from
            // id(12).
            ASSERT_EQ(list.LowestKeyIn(1, 100), plain.lowestKey(1, 100));
            ASSERT_EQ(list.FindLastCloseBrace(), plain.lastBrace());
            ASSERT_EQ(list.FindAfterLastIdOpening(), plain.afterLastId());
            const std::size_t probe = plain.text.empty() ? 0 : random() % plain.text.size();
            ASSERT_EQ(list.FindTextureStartBefore(probe), plain.textureBefore(probe));
        }
        ASSERT_EQ(list.Str(), plain.text) << "seed " << seed;
    }
}

TEST(TextureListText, NumbersConvertAsTheStandardConversion) {
    // Leading blanks and one sign are accepted, the first character that is no digit ends the
    // number, and no digits give 0. Values outside the int range stop at its nearest end. Leading
    // zeros must not count as overflow, as the last case shows.
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"12)", 12},
        {"-7)", -7},
        {"+5", 5},
        {" \t9", 9},
        {"x1", 0},
        {"", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-99999999999999999999", -2147483647 - 1},
        {"0012", 12},
        {"000000000000000000000000000001040392320)", 1040392320},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToInt(c.text), c.value) << c.text;
        // The text starts at position 3, right behind "id(". For the empty text that is the end of
        // the list, which must give 0 too.
        EXPECT_EQ(TextureListText(std::string("id(") + c.text).NumberAt(3), c.value) << c.text;
    }
}

TEST(TextureListText, MatchingBraceEndsAtTheListsEndWhenUnbalanced) {
    const TextureListText list("a Textur{ b{ c } d } e Textur{ f");
    // The search starts at the first '{' from the given position on, here at 8. The '}' at 15
    // closes the inner brace, so the match is the one at 19.
    EXPECT_EQ(list.MatchingBrace(2), 19u);
    EXPECT_EQ(list.MatchingBrace(23), list.Size());
    EXPECT_EQ(list.MatchingBrace(31), list.Size()); // no '{' at all after it
}

} // namespace

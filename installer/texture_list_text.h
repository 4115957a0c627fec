#pragma once
#include "installer/number_map.h"
#include "installer/prefix_sums.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The standard text-to-integer conversion (blanks, sign, digits); out-of-range numbers stop at the
// int limits, as on the system the lists come from.
int ToInt(std::string_view text);

// The simulator's texture list held in memory for merging. The text lives in chunks of a few
// kilobytes cut only next to white space, so that no "id(<n>)" key or "Textur{" crosses a cut; each
// chunk indexes its keys, a map leads from every number to the first chunk holding its key, and
// running totals of the chunk sizes turn positions into chunks and back, so that inserting,
// removing and every search stay cheap however long the list and however sparse its numbers.
class TextureListText {
public:
    static constexpr std::size_t npos = std::string::npos;

    TextureListText() = default;
    explicit TextureListText(std::string_view text) { Assign(text); }

    void Assign(std::string_view text);
    std::string Str() const;
    std::size_t Size() const { return size_; }
    // The text of [pos, pos + count), cut at the end.
    std::string Substr(std::size_t pos, std::size_t count) const;

    // First occurrence of "id(<number>)", number in plain decimal; npos when absent.
    std::size_t FindKey(int number) const;
    // The smallest number in [low, high] that has a key in the list.
    std::optional<int> LowestKeyIn(int low, int high) const;
    // Start of the last "Textur{" that begins at or before pos; npos when none.
    std::size_t FindTextureStartBefore(std::size_t pos) const;
    // Position of the last '}'; npos when none.
    std::size_t FindLastCloseBrace() const;
    // Position just after the last "id("; npos when none.
    std::size_t FindAfterLastIdOpening() const;
    // The number at pos read as the standard conversion does (blanks, sign, digits), clamped to int.
    int NumberAt(std::size_t pos) const;
    // The '}' closing the first '{' at or after start; Size() when the braces do not balance.
    std::size_t MatchingBrace(std::size_t start) const;

    void Insert(std::size_t pos, std::string_view text);
    void Erase(std::size_t first, std::size_t count);

private:
    using ChunkId = std::uint32_t;
    struct Key {
        int number;
        std::size_t offset; // of the number's first key in the chunk
    };
    struct Chunk {
        std::string text;
        std::vector<Key> keys; // by number, each number once
        std::size_t lastTextureStart = npos;
        std::size_t lastCloseBrace = npos;
        std::size_t lastIdOpening = npos;
    };
    struct Holders {
        std::uint32_t chunks = 0; // how many chunks hold the number's key
        ChunkId first = 0;        // the first of them in the text
    };
    struct Place {
        std::size_t chunk;
        std::size_t offset;
    };

    static std::vector<std::string_view> Cut(std::string_view text);
    static std::vector<Key>::const_iterator KeyOf(const std::vector<Key>& keys, int number);
    const Chunk& At(std::size_t chunk) const { return store_[order_[chunk]]; }
    Chunk& At(std::size_t chunk) { return store_[order_[chunk]]; }
    Place Locate(std::size_t pos) const;
    std::size_t StartOf(std::size_t chunk) const;
    void Replace(std::size_t first, std::size_t last, const std::vector<std::string_view>& texts);
    void Renumber(std::size_t from);
    void Index(std::size_t chunk);
    void Unindex(std::size_t chunk);
    void AddHolder(int number, ChunkId id);
    void RemoveHolder(int number, ChunkId id);
    void Merge(std::size_t left);
    void Settle(std::size_t chunk, bool endsChanged);
    void SplitIfLarge(std::size_t chunk);
    bool SafeCut(std::size_t left) const;

    // A sequential reader across chunks, for walks that may leave the chunk they start in.
    class Cursor;

    // A chunk keeps its id while others come and go, so that holders_ can name it: order_ lists the
    // ids in text order, placeOf_ leads from an id back into order_. Coming and going chunks touch
    // these small arrays only, never the other chunks.
    std::vector<Chunk> store_; // by id
    std::vector<ChunkId> freeIds_;
    std::vector<ChunkId> order_;
    std::vector<std::size_t> placeOf_; // by id
    NumberMap<Holders> holders_;
    PrefixSums chunkSizes_; // by place in order_
    std::vector<Key> scratchKeys_;
    // The chunk of the latest look-up: the next one mostly falls in it. Only a guess, checked
    // before use; it makes the list unfit for readers on several threads at once.
    mutable std::size_t recentChunk_ = 0;
    std::size_t size_ = 0;
};

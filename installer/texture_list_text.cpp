#include "installer/texture_list_text.h"
#include "platform/base/leading_decimal.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::size_t targetChunkBytes = 2048;
constexpr std::size_t maxChunkBytes = 2 * targetChunkBytes;
constexpr std::string_view idOpening = "id(";
constexpr std::string_view textureOpening = "Textur{";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number of a key "id(" + decimal + ")" starting at text[pos] (just after "id("): only the form
// that printing an int gives (no '+', no leading zeros, no "-0") names a number.
std::optional<int> keyNumberAt(std::string_view text, std::size_t pos) {
    std::size_t i = pos;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    const std::size_t digitsStart = i;
    long long value = 0;
    while (i < text.size() && isDigit(text[i]) && i - digitsStart < 11) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    const std::size_t digits = i - digitsStart;
    if (digits == 0 || i >= text.size() || text[i] != ')')
        return std::nullopt;
    if (text[digitsStart] == '0' && (digits > 1 || negative))
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

// The number's key in a chunk's list, end() when absent. A linear search: the lists are short, and
// its loads do not wait for each other when the list is not in the cache.
std::vector<TextureListText::Key>::const_iterator TextureListText::KeyOf(const std::vector<Key>& keys, int number) {
    return std::find_if(keys.begin(), keys.end(), [number](const Key& k) { return k.number == number; });
}

int ToInt(std::string_view text) {
    return leadingDecimal(text);
}

class TextureListText::Cursor {
public:
    Cursor(const TextureListText& list, std::size_t pos) : list_(list), pos_(pos) {
        if (pos < list.size_) {
            const Place place = list.Locate(pos);
            chunk_ = place.chunk;
            offset_ = place.offset;
        }
    }
    bool AtEnd() const { return pos_ >= list_.size_; }
    char Current() const { return list_.At(chunk_).text[offset_]; }
    std::size_t Pos() const { return pos_; }
    void Next() {
        ++pos_;
        if (++offset_ >= list_.At(chunk_).text.size()) {
            ++chunk_;
            offset_ = 0;
        }
    }

private:
    const TextureListText& list_;
    std::size_t pos_;
    std::size_t chunk_ = 0;
    std::size_t offset_ = 0;
};

std::vector<std::string_view> TextureListText::Cut(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        std::size_t cut = text.size();
        if (cut > maxChunkBytes) {
            // Cut just after a blank, so that the left piece ends in white space.
            const auto blank = std::find_if(text.begin() + targetChunkBytes, text.end(), isCSpace);
            cut = blank == text.end() ? text.size() : static_cast<std::size_t>(blank - text.begin()) + 1;
        }
        pieces.push_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    return pieces;
}

void TextureListText::Assign(std::string_view text) {
    store_.clear();
    freeIds_.clear();
    order_.clear();
    placeOf_.clear();
    holders_.Clear();
    chunkSizes_ = {};
    size_ = text.size();
    Replace(0, 0, Cut(text));
}

std::string TextureListText::Str() const {
    std::string out;
    out.reserve(size_);
    for (const ChunkId id : order_)
        out += store_[id].text;
    return out;
}

std::string TextureListText::Substr(std::size_t pos, std::size_t count) const {
    std::string out;
    out.reserve(std::min(count, size_ - std::min(pos, size_)));
    for (Cursor at(*this, pos); !at.AtEnd() && out.size() < count; at.Next())
        out += at.Current();
    return out;
}

TextureListText::Place TextureListText::Locate(std::size_t pos) const {
    const PrefixSums::Place place = chunkSizes_.FindNear(pos, recentChunk_);
    if (place.index == order_.size())
        return {order_.size(), 0};
    recentChunk_ = place.index;
    return {place.index, place.offset};
}

std::size_t TextureListText::StartOf(std::size_t chunk) const {
    return chunkSizes_.SumBefore(chunk);
}

// Chunks [first, last) give way to chunks of the given texts. The new chunks are indexed before
// the old ones are unindexed, so that a number that only moves to another chunk keeps its entry
// in holders_; no holder names a chunk that went. Each text is copied just before it is indexed,
// so that indexing reads it while it is still in the cache.
void TextureListText::Replace(std::size_t first, std::size_t last, const std::vector<std::string_view>& texts) {
    std::vector<ChunkId> ids(texts.size());
    std::vector<std::size_t> sizes(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (freeIds_.empty()) {
            ids[i] = static_cast<ChunkId>(store_.size());
            store_.emplace_back();
            placeOf_.push_back(0);
        } else {
            ids[i] = freeIds_.back();
            freeIds_.pop_back();
        }
        sizes[i] = texts[i].size();
    }
    if (!ids.empty()) {
        order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(first), ids.begin(), ids.end());
        Renumber(first);
        chunkSizes_.Replace(first, first, sizes);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            std::string& text = store_[ids[i]].text;
            text.reserve(std::max(texts[i].size(), maxChunkBytes) + 256);
            text = texts[i];
            Index(first + i);
        }
    }
    if (first == last)
        return;
    const std::size_t oldFirst = first + ids.size(), oldLast = last + ids.size();
    for (std::size_t i = oldFirst; i < oldLast; ++i) {
        Unindex(i);
        store_[order_[i]] = Chunk{};
        freeIds_.push_back(order_[i]);
    }
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(oldFirst),
                 order_.begin() + static_cast<std::ptrdiff_t>(oldLast));
    Renumber(oldFirst);
    chunkSizes_.Replace(oldFirst, oldLast, {});
}

void TextureListText::Renumber(std::size_t from) {
    for (std::size_t i = from; i < order_.size(); ++i)
        placeOf_[order_[i]] = i;
}

void TextureListText::AddHolder(int number, ChunkId id) {
    Holders& holders = holders_[number];
    if (holders.chunks++ == 0 || placeOf_[id] < placeOf_[holders.first])
        holders.first = id;
}

// When the first holder goes, the next one is searched for after it; only a number whose key sits
// in several chunks ever needs that walk.
void TextureListText::RemoveHolder(int number, ChunkId id) {
    Holders& holders = *holders_.Find(number);
    if (--holders.chunks == 0) {
        holders_.Erase(number);
        return;
    }
    if (holders.first != id)
        return;
    for (std::size_t i = placeOf_[id] + 1; i < order_.size(); ++i) {
        const std::vector<Key>& keys = At(i).keys;
        if (const auto key = KeyOf(keys, number); key != keys.end()) {
            holders.first = order_[i];
            return;
        }
    }
}

// Indexes the chunk's text anew; the holders change only for numbers that came or went.
void TextureListText::Index(std::size_t chunk) {
    const ChunkId id = order_[chunk];
    Chunk& c = store_[id];
    const std::string_view text = c.text;
    // Built in a buffer that stays warm from chunk to chunk; the chunk's own list is overwritten
    // in place, so that re-indexing allocates nothing.
    std::vector<Key>& keys = scratchKeys_;
    keys.clear();
    c.lastIdOpening = npos;
    for (std::size_t at = text.find(idOpening); at != npos; at = text.find(idOpening, at + 1)) {
        c.lastIdOpening = at;
        if (const auto number = keyNumberAt(text, at + idOpening.size()))
            keys.push_back({*number, at});
    }
    // By number, and a number's first key in the text first.
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b) { return a.number < b.number || (a.number == b.number && a.offset < b.offset); });
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const Key& a, const Key& b) { return a.number == b.number; }),
               keys.end());
    auto old = c.keys.begin();
    auto now = keys.begin();
    while (old != c.keys.end() || now != keys.end()) {
        if (now == keys.end() || (old != c.keys.end() && old->number < now->number)) {
            RemoveHolder((old++)->number, id);
        } else if (old == c.keys.end() || now->number < old->number) {
            AddHolder((now++)->number, id);
        } else {
            ++old;
            ++now;
        }
    }
    c.keys.assign(keys.begin(), keys.end());
    c.lastTextureStart = text.rfind(textureOpening);
    c.lastCloseBrace = text.rfind('}');
    chunkSizes_.Set(chunk, text.size());
}

void TextureListText::Unindex(std::size_t chunk) {
    const ChunkId id = order_[chunk];
    for (const Key& key : store_[id].keys)
        RemoveHolder(key.number, id);
    store_[id].keys.clear();
}

bool TextureListText::SafeCut(std::size_t left) const {
    return isCSpace(At(left).text.back()) || isCSpace(At(left + 1).text.front());
}

void TextureListText::Merge(std::size_t left) {
    At(left).text += At(left + 1).text;
    Index(left);
    Replace(left + 1, left + 2, {});
}

// After chunk `chunk` changed: drop it when empty, join it to a neighbour where the cut between them
// no longer has white space on one side, and split it when it grew too long. An edit that kept the
// chunk's first and last character leaves both cuts as they were, and the neighbours unread.
void TextureListText::Settle(std::size_t chunk, bool endsChanged) {
    if (chunk >= order_.size())
        return;
    if (At(chunk).text.empty()) {
        Replace(chunk, chunk + 1, {});
        if (chunk > 0 && chunk < order_.size() && !SafeCut(chunk - 1))
            Merge(chunk - 1);
        return;
    }
    if (endsChanged && chunk + 1 < order_.size() && !SafeCut(chunk))
        Merge(chunk);
    if (endsChanged && chunk > 0 && !SafeCut(chunk - 1)) {
        Merge(chunk - 1);
        --chunk;
    }
    SplitIfLarge(chunk);
}

void TextureListText::SplitIfLarge(std::size_t chunk) {
    if (At(chunk).text.size() <= maxChunkBytes)
        return;
    // Moved out, so that the pieces cut from it stay valid while chunks come and go.
    const std::string text = std::move(At(chunk).text);
    Replace(chunk, chunk + 1, Cut(text));
}

// The chunk's keys and then all of its text are fetched at once: the merge reads the text around
// the key, then moves and re-indexes the chunk, and cache misses that overlap cost one wait. The
// chunk's place is read first, so that its load does not queue behind the text's.
std::size_t TextureListText::FindKey(int number) const {
    const auto [holders, exact] = holders_.AtOrAbove(number);
    if (!exact) {
        // A merge places a new number before the next listed one: that one's chunk is fetched meanwhile.
        if (holders) {
            __builtin_prefetch(&store_[holders->first]);
            __builtin_prefetch(&placeOf_[holders->first]);
        }
        return npos;
    }
    const Chunk& chunk = store_[holders->first];
    recentChunk_ = placeOf_[holders->first];
    const std::size_t start = StartOf(recentChunk_);
    for (std::size_t i = 0; i < chunk.keys.size() * sizeof(Key); i += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(chunk.keys.data()) + i);
    const std::size_t offset = KeyOf(chunk.keys, number)->offset;
    for (std::size_t i = offset & ~std::size_t{63}; i < chunk.text.size(); i += 64)
        __builtin_prefetch(chunk.text.data() + i);
    for (std::size_t i = 0; i < offset; i += 64)
        __builtin_prefetch(chunk.text.data() + i);
    return start + offset;
}

std::optional<int> TextureListText::LowestKeyIn(int low, int high) const {
    const auto lowest = holders_.LowestFrom(low);
    if (!lowest || *lowest > high)
        return std::nullopt;
    return lowest;
}

std::size_t TextureListText::FindTextureStartBefore(std::size_t pos) const {
    if (order_.empty())
        return npos;
    Place place = Locate(std::min(pos, size_ - 1));
    std::size_t start = StartOf(place.chunk);
    const std::size_t inChunk = At(place.chunk).text.rfind(textureOpening, place.offset);
    if (inChunk != npos)
        return start + inChunk;
    while (place.chunk-- > 0) {
        start -= At(place.chunk).text.size();
        if (At(place.chunk).lastTextureStart != npos)
            return start + At(place.chunk).lastTextureStart;
    }
    return npos;
}

std::size_t TextureListText::FindLastCloseBrace() const {
    std::size_t end = size_;
    for (std::size_t i = order_.size(); i-- > 0;) {
        end -= At(i).text.size();
        if (At(i).lastCloseBrace != npos) {
            recentChunk_ = i;
            return end + At(i).lastCloseBrace;
        }
    }
    return npos;
}

std::size_t TextureListText::FindAfterLastIdOpening() const {
    std::size_t end = size_;
    for (std::size_t i = order_.size(); i-- > 0;) {
        end -= At(i).text.size();
        if (At(i).lastIdOpening != npos) {
            recentChunk_ = i; // the number after it is read next
            return end + At(i).lastIdOpening + idOpening.size();
        }
    }
    return npos;
}

int TextureListText::NumberAt(std::size_t pos) const {
    // Only blanks, one sign and digits take part; past 24 significant digits the result is clamped anyway.
    std::string number;
    Cursor at(*this, pos);
    while (!at.AtEnd() && isCSpace(at.Current()))
        at.Next();
    if (!at.AtEnd() && (at.Current() == '-' || at.Current() == '+')) {
        number += at.Current();
        at.Next();
    }
    bool significant = false; // leading zeros add nothing, however many there are
    for (; !at.AtEnd() && isDigit(at.Current()) && number.size() < 25; at.Next()) {
        significant |= at.Current() != '0';
        if (significant)
            number += at.Current();
    }
    return ToInt(number);
}

std::size_t TextureListText::MatchingBrace(std::size_t start) const {
    Cursor at(*this, start);
    while (!at.AtEnd() && at.Current() != '{')
        at.Next();
    if (at.AtEnd())
        return size_;
    int depth = 1;
    for (at.Next(); !at.AtEnd(); at.Next()) {
        if (at.Current() == '{')
            ++depth;
        else if (at.Current() == '}' && --depth == 0)
            return at.Pos();
    }
    return size_;
}

void TextureListText::Insert(std::size_t pos, std::string_view text) {
    if (text.empty())
        return;
    pos = std::min(pos, size_);
    if (order_.empty())
        Replace(0, 0, {std::string_view()});
    Place place = Locate(pos);
    if (place.chunk == order_.size()) // at the very end
        place = {order_.size() - 1, At(order_.size() - 1).text.size()};
    const bool inside = place.offset > 0 && place.offset < At(place.chunk).text.size();
    At(place.chunk).text.insert(place.offset, text);
    size_ += text.size();
    Index(place.chunk);
    Settle(place.chunk, !inside);
}

void TextureListText::Erase(std::size_t first, std::size_t count) {
    if (first >= size_ || count == 0)
        return;
    count = std::min(count, size_ - first);
    const Place from = Locate(first);
    const Place to = Locate(first + count - 1);
    size_ -= count;
    if (from.chunk == to.chunk) {
        const bool inside = from.offset > 0 && to.offset + 1 < At(from.chunk).text.size();
        At(from.chunk).text.erase(from.offset, count);
        Index(from.chunk);
        Settle(from.chunk, !inside);
        return;
    }
    At(from.chunk).text.erase(from.offset);
    Index(from.chunk);
    At(to.chunk).text.erase(0, to.offset + 1);
    Index(to.chunk);
    Replace(from.chunk + 1, to.chunk, {});
    std::size_t right = from.chunk + 1;
    if (At(from.chunk).text.empty()) {
        Replace(from.chunk, from.chunk + 1, {});
        --right;
    }
    Settle(right, true);
}

#include "installer/texture_list_text.h"
#include "platform/base/leading_decimal.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::size_t targetChunkBytes = 4096;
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
    char Current() const { return list_.chunks_[chunk_].text[offset_]; }
    std::size_t Pos() const { return pos_; }
    void Next() {
        ++pos_;
        if (++offset_ >= list_.chunks_[chunk_].text.size()) {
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

void TextureListText::Assign(std::string_view text) {
    chunks_.clear();
    chunksWithKey_.clear();
    size_ = text.size();
    while (!text.empty()) {
        std::size_t cut = text.size();
        if (cut > maxChunkBytes) {
            // Cut just after a blank, so that the left piece ends in white space.
            const auto blank = std::find_if(text.begin() + targetChunkBytes, text.end(), isCSpace);
            cut = blank == text.end() ? text.size() : static_cast<std::size_t>(blank - text.begin()) + 1;
        }
        chunks_.push_back(Chunk{std::string(text.substr(0, cut)), {}, npos, npos, npos});
        Index(chunks_.size() - 1);
        text.remove_prefix(cut);
    }
}

std::string TextureListText::Str() const {
    std::string out;
    out.reserve(size_);
    for (const Chunk& c : chunks_)
        out += c.text;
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
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        if (pos < chunks_[i].text.size())
            return {i, pos};
        pos -= chunks_[i].text.size();
    }
    return {chunks_.size(), 0};
}

std::size_t TextureListText::StartOf(std::size_t chunk) const {
    std::size_t start = 0;
    for (std::size_t i = 0; i < chunk; ++i)
        start += chunks_[i].text.size();
    return start;
}

// Indexes the chunk's text anew; the counts over all chunks change only for numbers that came or went.
void TextureListText::Index(std::size_t chunk) {
    Chunk& c = chunks_[chunk];
    const std::string_view text = c.text;
    std::vector<Key> keys;
    c.lastIdOpening = npos;
    for (std::size_t at = text.find(idOpening); at != npos; at = text.find(idOpening, at + 1)) {
        c.lastIdOpening = at;
        if (const auto number = keyNumberAt(text, at + idOpening.size()))
            keys.push_back({*number, at});
    }
    const auto byNumber = [](const Key& a, const Key& b) { return a.number < b.number; };
    std::stable_sort(keys.begin(), keys.end(), byNumber); // equal numbers stay in text order
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const Key& a, const Key& b) { return a.number == b.number; }),
               keys.end());
    auto old = c.keys.begin();
    auto now = keys.begin();
    while (old != c.keys.end() || now != keys.end()) {
        if (now == keys.end() || (old != c.keys.end() && old->number < now->number)) {
            const auto it = chunksWithKey_.find((old++)->number);
            if (--it->second == 0)
                chunksWithKey_.erase(it);
        } else if (old == c.keys.end() || now->number < old->number) {
            ++chunksWithKey_[(now++)->number];
        } else {
            ++old;
            ++now;
        }
    }
    c.keys = std::move(keys);
    c.lastTextureStart = text.rfind(textureOpening);
    c.lastCloseBrace = text.rfind('}');
}

void TextureListText::Unindex(std::size_t chunk) {
    for (const Key& key : chunks_[chunk].keys) {
        const auto it = chunksWithKey_.find(key.number);
        if (--it->second == 0)
            chunksWithKey_.erase(it);
    }
    chunks_[chunk].keys.clear();
}

bool TextureListText::SafeCut(std::size_t left) const {
    return isCSpace(chunks_[left].text.back()) || isCSpace(chunks_[left + 1].text.front());
}

void TextureListText::Merge(std::size_t left) {
    Unindex(left + 1);
    chunks_[left].text += chunks_[left + 1].text;
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(left) + 1);
    Index(left);
}

// After chunk `chunk` changed: drop it when empty, join it to a neighbour where the cut between them
// no longer has white space on one side, and split it when it grew too long.
void TextureListText::Settle(std::size_t chunk) {
    if (chunk >= chunks_.size())
        return;
    if (chunks_[chunk].text.empty()) {
        Unindex(chunk);
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk));
        if (chunk > 0 && chunk < chunks_.size() && !SafeCut(chunk - 1))
            Merge(chunk - 1);
        return;
    }
    if (chunk + 1 < chunks_.size() && !SafeCut(chunk))
        Merge(chunk);
    if (chunk > 0 && !SafeCut(chunk - 1)) {
        Merge(chunk - 1);
        --chunk;
    }
    SplitIfLarge(chunk);
}

void TextureListText::SplitIfLarge(std::size_t chunk) {
    if (chunks_[chunk].text.size() <= maxChunkBytes)
        return;
    const std::string whole = std::move(chunks_[chunk].text);
    Unindex(chunk);
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk));
    TextureListText pieces(whole);
    for (std::size_t i = 0; i < pieces.chunks_.size(); ++i) {
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk + i),
                       std::move(pieces.chunks_[i]));
        for (const Key& key : chunks_[chunk + i].keys)
            ++chunksWithKey_[key.number];
    }
}

std::size_t TextureListText::FindKey(int number) const {
    if (!chunksWithKey_.contains(number))
        return npos;
    std::size_t start = 0;
    for (const Chunk& c : chunks_) {
        const auto it = std::lower_bound(c.keys.begin(), c.keys.end(), number,
                                         [](const Key& key, int n) { return key.number < n; });
        if (it != c.keys.end() && it->number == number)
            return start + it->offset;
        start += c.text.size();
    }
    return npos;
}

std::optional<int> TextureListText::LowestKeyIn(int low, int high) const {
    const auto it = chunksWithKey_.lower_bound(low);
    if (it == chunksWithKey_.end() || it->first > high)
        return std::nullopt;
    return it->first;
}

std::size_t TextureListText::FindTextureStartBefore(std::size_t pos) const {
    if (chunks_.empty())
        return npos;
    Place place = Locate(std::min(pos, size_ - 1));
    std::size_t start = StartOf(place.chunk);
    const std::size_t inChunk = chunks_[place.chunk].text.rfind(textureOpening, place.offset);
    if (inChunk != npos)
        return start + inChunk;
    while (place.chunk-- > 0) {
        start -= chunks_[place.chunk].text.size();
        if (chunks_[place.chunk].lastTextureStart != npos)
            return start + chunks_[place.chunk].lastTextureStart;
    }
    return npos;
}

std::size_t TextureListText::FindLastCloseBrace() const {
    std::size_t end = size_;
    for (std::size_t i = chunks_.size(); i-- > 0;) {
        end -= chunks_[i].text.size();
        if (chunks_[i].lastCloseBrace != npos)
            return end + chunks_[i].lastCloseBrace;
    }
    return npos;
}

std::size_t TextureListText::FindAfterLastIdOpening() const {
    std::size_t end = size_;
    for (std::size_t i = chunks_.size(); i-- > 0;) {
        end -= chunks_[i].text.size();
        if (chunks_[i].lastIdOpening != npos)
            return end + chunks_[i].lastIdOpening + idOpening.size();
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
    if (chunks_.empty())
        chunks_.push_back(Chunk{});
    Place place = Locate(pos);
    if (place.chunk == chunks_.size()) // at the very end
        place = {chunks_.size() - 1, chunks_.back().text.size()};
    chunks_[place.chunk].text.insert(place.offset, text);
    size_ += text.size();
    Index(place.chunk);
    Settle(place.chunk);
}

void TextureListText::Erase(std::size_t first, std::size_t count) {
    if (first >= size_ || count == 0)
        return;
    count = std::min(count, size_ - first);
    const Place from = Locate(first);
    const Place to = Locate(first + count - 1);
    size_ -= count;
    if (from.chunk == to.chunk) {
        chunks_[from.chunk].text.erase(from.offset, count);
        Index(from.chunk);
        Settle(from.chunk);
        return;
    }
    chunks_[from.chunk].text.erase(from.offset);
    Index(from.chunk);
    for (std::size_t i = from.chunk + 1; i < to.chunk; ++i)
        Unindex(i);
    chunks_[to.chunk].text.erase(0, to.offset + 1);
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(from.chunk) + 1,
                  chunks_.begin() + static_cast<std::ptrdiff_t>(to.chunk));
    Index(from.chunk + 1);
    std::size_t right = from.chunk + 1;
    if (chunks_[from.chunk].text.empty()) {
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(from.chunk));
        --right;
    }
    Settle(right);
}

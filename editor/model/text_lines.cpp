/*
 * Delivers text in bounded pieces, folding CR LF into one line feed.
 */
#include "editor/model/text_lines.h"

bool TextLines::next(std::string& piece) {
    piece.clear();
    if (position_ >= bytes_.size())
        return false;
    bool zeroSeen = false;
    std::size_t taken = 0;
    while (taken < maxChars_ && position_ < bytes_.size()) {
        char c = static_cast<char>(bytes_[position_++]);
        if (c == '\r' && position_ < bytes_.size() && bytes_[position_] == '\n')
            c = static_cast<char>(bytes_[position_++]);
        // Characters behind a zero byte still count towards the limit and are consumed, though
        // they are not stored.
        ++taken;
        zeroSeen = zeroSeen || c == '\0';
        if (!zeroSeen)
            piece += c;
        if (c == '\n')
            break;
    }
    return true;
}

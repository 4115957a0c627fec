#pragma once
#include <cstdint>
#include <span>
#include <string>

// Reads a text file held in memory line by line as a fixed line buffer does: a CR LF pair is one
// line feed, and a line longer than maxChars (line feed included) comes in pieces of maxChars.
// A zero byte ends what the piece holds, as it does for a zero-terminated buffer.
class TextLines {
public:
    TextLines(std::span<const std::uint8_t> bytes, std::size_t maxChars)
        : bytes_(bytes), maxChars_(maxChars) {}

    // The next piece, with its line feed when the line ended within it; false at the end of the text.
    bool next(std::string& piece);

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t maxChars_;
    std::size_t position_ = 0;
};

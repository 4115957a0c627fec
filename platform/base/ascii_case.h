#pragma once
#include <string>
#include <string_view>

// Case rules of the file formats and of Windows names: only ASCII letters fold, whatever the locale.
constexpr char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string lowerAscii(std::string_view text);

bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix);
// Byte order after folding; a prefix comes first.
int compareIgnoringCase(std::string_view a, std::string_view b);

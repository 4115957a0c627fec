/*
 * Turns sectioned key=value text into one flat list, in which a section is an item without a value
 * and its keys are the items after it up to the next section. load passes the file's bytes to
 * loadText, which trims each line and gives it to addLine; value scans the finished list. Loading
 * appends, so text loaded without a clear before it continues the list already there.
 */
#include "editor/model/keyed_text_file.h"

#include "editor/model/text_lines.h"
#include "platform/base/ascii_case.h"
#include "platform/win/file_system.h"

namespace {

// The line buffer holds 1024 characters with the terminating zero.
constexpr std::size_t linePieceChars = 1023;
constexpr std::uint64_t maxFileBytes = std::uint64_t{64} << 20;

} // namespace

void KeyedTextFile::load(std::string_view path) {
    const std::optional<win::Bytes> bytes = win::readFile(path, maxFileBytes);
    if (bytes)
        loadText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

void KeyedTextFile::loadText(std::string_view text) {
    TextLines lines(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                    linePieceChars);
    std::string line;
    while (lines.next(line)) {
        // Trimming comes before addLine looks for a trailing backslash, so a backslash followed by
        // blanks still continues the value.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\n'))
            line.pop_back();
        if (!addLine(line))
            return;
    }
}

bool KeyedTextFile::addLine(const std::string& line) {
    // A value ending in a backslash takes the next line whole, even one that looks like a section:
    // "a=x\" followed by "[b]" stores "x[b]" under a.
    if (!items_.empty() && items_.back().value && !items_.back().value->empty() &&
        items_.back().value->back() == '\\') {
        std::string& value = *items_.back().value;
        value.pop_back();
        value += line;
        return true;
    }
    if (line.empty())
        return true;
    if (line[0] == '[') {
        const std::size_t close = line.find(']');
        if (close == 1)
            return false; // a line beginning with [] ends the file
        if (close != std::string::npos)
            items_.push_back({line.substr(1, close - 1), std::nullopt});
        return true;
    }
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos)
        items_.push_back({line.substr(0, equals), line.substr(equals + 1)});
    return true;
}

const std::string* KeyedTextFile::value(std::string_view section, std::string_view key) const {
    auto it = items_.begin();
    while (it != items_.end() && !(it->isSection() && equalsIgnoringCase(it->name, section)))
        ++it;
    if (it == items_.end())
        return nullptr;
    // Stopping at the next section also guarantees that the dereferenced value is present.
    for (++it; it != items_.end() && !it->isSection(); ++it)
        if (equalsIgnoringCase(it->name, key))
            return &*it->value;
    return nullptr;
}

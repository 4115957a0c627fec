#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A sectioned key=value text file ([Section] lines, key=value lines), read into an ordered list of
// items and looked up by section and key, case-insensitively. Read only.
class KeyedTextFile {
public:
    struct Item {
        std::string name;
        std::optional<std::string> value; // none for a section
        bool isSection() const { return !value.has_value(); }
    };

    void clear() { items_.clear(); }

    // Appends the items of the file; a file that cannot be read adds nothing.
    void load(std::string_view path);
    // The same from text already in memory.
    void loadText(std::string_view text);

    // The value of key in the first section named section; none when either is missing.
    const std::string* value(std::string_view section, std::string_view key) const;

    const std::vector<Item>& items() const { return items_; }

private:
    // False when the line ends reading.
    bool addLine(const std::string& line);

    std::vector<Item> items_;
};

#pragma once
#include <optional>
#include <string>

// What one entry of the texture section did to the list: the block of its number before and after,
// each as found by the number's key (nothing when the list held no such block).
struct TextureChange {
    int id = 0;
    std::optional<std::string> before;
    std::optional<std::string> after;
    bool added() const { return !before && after; }
    bool replaced() const { return before && after; }
    bool removed() const { return before && !after; }
    friend bool operator==(const TextureChange&, const TextureChange&) = default;
};

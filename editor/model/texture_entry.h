#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Texture filter values as the device takes them.
enum TextureFilter : std::int32_t { filterNone = 0, filterPoint = 1, filterLinear = 2 };

// One texture of the open model.
struct TextureEntry {
    static constexpr std::uint32_t editableFlag = 1;

    std::int32_t id = 0;
    std::optional<std::string> file;     // loaded from this file instead of its DDS file
    std::optional<std::string> editName; // listed for editing under this name
    std::int32_t minFilter = filterPoint;
    std::int32_t magFilter = filterPoint;
    std::int32_t mipFilter = filterNone;
    std::int32_t transparency = 0; // 0 opaque, 1 alpha-tested, 2 blended; others kept as read
    std::uint32_t transColour = 0; // colour key 0xRRGGBB
    std::uint32_t flags = 0;

    bool editable() const { return (flags & editableFlag) != 0; }

    // The blank entry an install-script block starts from.
    void reset() { *this = TextureEntry(); }

    // Fills the entry from an install script's block "Textur { key(value) ... }"; false on a syntax
    // error or an unknown key.
    bool parseTextureBlock(std::string_view block);
};

// One "key(value)" of a texture block from position on; advances position past the ")".
struct TextureBlockItem {
    std::string_view key;
    std::string_view value;
};
std::optional<TextureBlockItem> nextItem(std::string_view block, std::size_t& position);

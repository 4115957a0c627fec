#pragma once
#include <optional>
#include <string_view>

// Read-only is a file without owner write permission; the bits themselves are looked at, since
// root may write such a file anyway. Hidden, system and archive have no counterpart here.
namespace win {

enum FileAttributes : unsigned {
    FILE_ATTRIBUTE_READONLY = 0x01,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_NORMAL = 0x80,
};

std::optional<unsigned> fileAttributes(std::string_view path);
// READONLY takes the owner's write permission away; NORMAL (or no READONLY) gives it back. A symbolic
// link is not followed: its target keeps its attributes.
bool setFileAttributes(std::string_view path, unsigned attributes);
bool isReadOnly(std::string_view path);

} // namespace win

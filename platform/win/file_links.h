#pragma once
#include <string_view>

namespace win {

// A second name for an existing file (a hard link): no bytes are copied. Fails across file systems.
bool linkFile(std::string_view existing, std::string_view newName);

// True when the path itself is a symbolic link (it is not followed).
bool isSymbolicLink(std::string_view path);

} // namespace win

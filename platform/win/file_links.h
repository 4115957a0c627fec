#pragma once
#include <string_view>

namespace win {

// A second name for an existing file (a hard link): no bytes are copied. Fails across file systems.
bool linkFile(std::string_view existing, std::string_view newName);

// True when the path itself is a symbolic link (it is not followed).
bool isSymbolicLink(std::string_view path);

// False when the path, its links followed, names something outside the folder, or a link that leads
// nowhere; true for a path that names nothing at all.
bool staysWithinAfterLinks(std::string_view path, std::string_view folder);

} // namespace win

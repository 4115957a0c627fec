#pragma once
#include <string>
#include <string_view>

namespace win {

// Inside the programs a path is Windows-style: only the backslash separates parts.
// These two functions are the boundary to the OS.

// A native path (command line, file dialog, /proc/self/exe) as the programs hold it: '/' becomes '\'.
std::string fromNative(std::string_view nativePath);

// The native path that a Windows-style path names: '\' and '/' separate parts, a drive "X:" is the
// folder that the Wine prefix maps it to ($WINEPREFIX, default ~/.wine, dosdevices/x:), each part is
// taken in UTF-8 (toUtf8) or, when only that exists, with its bytes as held (a folder unpacked from an
// old archive keeps its Windows-1252 name), and every part that does not exist so is matched
// case-insensitively (ASCII) in its folder. Parts that match nothing stay as given, in UTF-8, so a new
// file keeps its name's case.
std::string toNative(std::string_view windowsPath);

// The folder that a drive letter maps to in the Wine prefix, without a trailing slash.
std::string driveFolder(char driveLetter);

} // namespace win

#pragma once
#include <string>
#include <string_view>

// Windows paths in which only the backslash separates parts; a forward slash is an ordinary character.

std::string dirOf(std::string_view path);       // before the last backslash; "." without one
std::string fileNameOf(std::string_view path);  // after the last backslash; the whole path without one
std::string extensionOf(std::string_view path); // after the last dot of the file name; empty without one
std::string
stripExtension(std::string_view path);         // the path without the file name's last dot and what follows
std::string baseNameOf(std::string_view path); // the file name without its extension

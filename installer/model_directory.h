#pragma once
#include <optional>
#include <string>
#include <string_view>

// The model directory, Windows-style and without a trailing backslash: the folder named on the
// command line when one is; else the executable's folder when it holds an install script (a copy
// of Ruvinda lies in the model directory); else the current directory (where Lackora starts it).
std::string FindModelDirectory(const std::optional<std::string>& nativeArgument);

// A directory without its trailing backslashes, made absolute against the current directory.
std::string WithoutTrailingBackslash(std::string_view directory);

#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace win {

// 100-nanosecond intervals since 1601-01-01 UTC, compared as one unsigned 64-bit number.
using FileTime = std::uint64_t;

// The last-write time of a regular file that can be opened for reading; nothing when it cannot.
std::optional<FileTime> lastWriteTime(std::string_view path);
// Sets the time of the file named, never of what a link names.
bool setLastWriteTime(std::string_view path, FileTime time);

} // namespace win

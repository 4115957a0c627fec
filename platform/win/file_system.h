#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File access of the programs. Every path is Windows-style (see native_path.h).
namespace win {

using Bytes = std::vector<std::uint8_t>;

// The whole file, or nothing when it cannot be opened or read, is no regular file (a FIFO or a device
// is refused without waiting on it) or is larger than maxBytes.
std::optional<Bytes> readFile(std::string_view path, std::uint64_t maxBytes = std::uint64_t{1} << 31);

// Replaces the file only when all bytes are on disk (see FileReplacement), so a failed write leaves
// the old file as it was; refuses anything but a missing file or a regular, writable one.
bool writeFileAtomic(std::string_view path, const void* data, std::size_t size);

// True when the path names a regular file that can be opened for reading.
bool canOpenForReading(std::string_view path);

bool fileExists(std::string_view path);      // a regular file
bool directoryExists(std::string_view path); // a folder
bool deleteFile(std::string_view path);
bool renameFile(std::string_view from, std::string_view to);

// The process's current directory, Windows-style; setting it resolves the path as every access does.
std::string currentDirectory();
bool setCurrentDirectory(std::string_view path);

} // namespace win

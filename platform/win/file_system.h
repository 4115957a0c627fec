#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File access of the programs. Every path is Windows-style (see native_path.h).
namespace win {

using Bytes = std::vector<std::uint8_t>;

// The whole file, or nothing when it cannot be opened or read, or is larger than maxBytes.
std::optional<Bytes> readFile(std::string_view path, std::uint64_t maxBytes = std::uint64_t{1} << 31);

// Writes beside the target and renames over it only when all bytes are on disk, so a failed write
// leaves the old file as it was.
bool writeFileAtomic(std::string_view path, const void* data, std::size_t size);

// fopen on the resolved path; for readers and writers that stream.
std::FILE* openFile(std::string_view path, const char* mode);

bool fileExists(std::string_view path);      // a regular file
bool directoryExists(std::string_view path); // a folder
bool deleteFile(std::string_view path);
bool renameFile(std::string_view from, std::string_view to);

// The process's current directory, Windows-style; setting it resolves the path as every access does.
std::string currentDirectory();
bool setCurrentDirectory(std::string_view path);

} // namespace win

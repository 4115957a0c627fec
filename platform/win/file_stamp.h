#pragma once
#include "platform/win/file_times.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace win {

// What tells one state of a file from another without reading it: its size and last-write time.
// A copy keeps the source's time, so a copied file carries the stamp of its source.
struct FileStamp {
    std::uint64_t size = 0;
    FileTime lastWrite = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

enum class Links { follow, noFollow };

// Which file a name stands for (its inode): a copy renamed over a name is another file, a file renamed
// keeps it. Nothing for a missing file or a link (not followed).
std::optional<std::uint64_t> fileIdentity(std::string_view path);

// The stamp of a regular file; nothing for a missing file, a folder, or a symbolic link not followed.
std::optional<FileStamp> fileStamp(std::string_view path, Links links = Links::noFollow);

} // namespace win

/*
 * Describes a regular file from its metadata alone, without opening it: size and last-write time
 * as a stamp, or the inode number as an identity.
 */
#include "platform/win/file_stamp.h"

#include "platform/win/native_path.h"

#include <sys/stat.h>

namespace win {

std::optional<FileStamp> fileStamp(std::string_view path, Links links) {
    struct stat st {};
    const std::string native = toNative(path);
    const int got = links == Links::follow ? ::stat(native.c_str(), &st) : ::lstat(native.c_str(), &st);
    if (got != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Windows file time: 100 ns since 1601-01-01 (modular before that; a stamp is only compared).
    const auto seconds = static_cast<std::uint64_t>(st.st_mtim.tv_sec + std::int64_t{11644473600});
    // A time 250 ns after the start of 1970 gives 11644473600 * 10000000 + 2, as the division
    // drops the remainder below 100 ns.
    const FileTime ticks = seconds * 10000000u + static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 100;
    return FileStamp{static_cast<std::uint64_t>(st.st_size), ticks};
}

std::optional<std::uint64_t> fileIdentity(std::string_view path) {
    struct stat st {};
    if (::lstat(toNative(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_ino);
}

} // namespace win

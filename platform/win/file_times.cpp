/*
 * Converts a file's last-write time between the system's seconds and nanoseconds since 1970 and
 * one count of 100 ns intervals since 1601. Reading accepts times from 1601 on, setting those from
 * 1970 on.
 */
#include "platform/win/file_times.h"

#include "platform/win/native_path.h"
#include "platform/win/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace {

constexpr std::uint64_t secondsFrom1601To1970 = 11644473600u;
constexpr std::uint64_t intervalsPerSecond = 10000000u;

} // namespace

std::optional<FileTime> lastWriteTime(std::string_view path) {
    struct stat st {};
    const int fd = openRegularFile(toNative(path), &st);
    if (fd < 0)
        return std::nullopt;
    // Times before 1970 are file times too; only those before 1601 have none.
    const bool ok = st.st_mtim.tv_sec >= -static_cast<std::int64_t>(secondsFrom1601To1970);
    ::close(fd);
    if (!ok)
        return std::nullopt;
    // The sum is signed so that times before 1970 count back from the offset: a tv_sec of -1 gives
    // 11644473599.
    return static_cast<std::uint64_t>(st.st_mtim.tv_sec + static_cast<std::int64_t>(secondsFrom1601To1970)) *
               intervalsPerSecond +
           static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 100;
}

bool setLastWriteTime(std::string_view path, FileTime time) {
    // A smaller value would wrap around in the unsigned subtraction below.
    if (time < secondsFrom1601To1970 * intervalsPerSecond)
        return false;
    const std::uint64_t since1970 = time - secondsFrom1601To1970 * intervalsPerSecond;
    // The access time is left alone. A since1970 of 15000001 becomes 1 s and 5000001 * 100 =
    // 500000100 ns.
    struct timespec times[2] = {{0, UTIME_OMIT},
                                {static_cast<time_t>(since1970 / intervalsPerSecond),
                                 static_cast<long>(since1970 % intervalsPerSecond) * 100}};
    return utimensat(AT_FDCWD, toNative(path).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace win

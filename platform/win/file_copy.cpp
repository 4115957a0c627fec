/*
 * Copies one regular file in blocks of up to 64 KiB into a FileReplacement, which gets the
 * target's name at commit. The source is opened first, then the bytes go across, then mode and
 * time are set, and commit comes last. A failure at any step skips the later ones, and the
 * FileReplacement destructor removes a named temporary.
 */
#include "platform/win/file_copy.h"

#include "platform/win/file_replacement.h"
#include "platform/win/native_path.h"
#include "platform/win/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win {
namespace {

bool copyContents(int in, FileReplacement& out) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!out.write(buffer.data(), static_cast<std::size_t>(n)))
            return false;
    }
}

// The copy's mode is that of a new file; a read-only source gives a read-only copy. Set on the
// descriptor, with the source's last-write time, after the last byte.
bool takeOver(const struct stat& source, int out) {
    struct stat st {};
    if (fstat(out, &st) != 0)
        return false;
    mode_t mode = st.st_mode & 0777;
    // A source with mode 0444 turns a new file's 0644 into 0444.
    if ((source.st_mode & S_IWUSR) == 0)
        mode &= ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH};
    const struct timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
    return fchmod(out, mode) == 0 && futimens(out, times) == 0;
}

} // namespace

bool copyFile(std::string_view from, std::string_view to, bool failIfExists) {
    const std::string target = toNative(to);
    struct stat targetStat {};
    // lstat counts a dangling link as existing too. Checking here saves a useless copy;
    // commit(false) still refuses a target that appears later.
    if (failIfExists && lstat(target.c_str(), &targetStat) == 0)
        return false;
    struct stat sourceStat {};
    const int in = openRegularFile(toNative(from), &sourceStat);
    if (in < 0)
        return false;
    FileReplacement out(target);
    const bool copied = out.isOpen() && copyContents(in, out) && takeOver(sourceStat, out.descriptor());
    ::close(in);
    return copied && out.commit(!failIfExists);
}

} // namespace win

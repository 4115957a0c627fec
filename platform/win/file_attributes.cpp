#include "platform/win/file_attributes.h"

#include "platform/win/native_path.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

std::optional<unsigned> fileAttributes(std::string_view path) {
    struct stat st {};
    if (stat(toNative(path).c_str(), &st) != 0)
        return std::nullopt;
    unsigned attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0u;
    if ((st.st_mode & S_IWUSR) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

bool setFileAttributes(std::string_view path, unsigned attributes) {
    // The name is looked up once and a link is not followed: the mode changes on what was found, so
    // nothing outside can be reached through a link or swapped in between.
    const int fd = ::open(toNative(path).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool set = false;
    if (fstat(fd, &st) == 0 && !S_ISLNK(st.st_mode)) {
        const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY)
                                ? (st.st_mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH})
                                : (st.st_mode | S_IWUSR);
        // fchmod takes no O_PATH descriptor; its /proc name stands for the same file.
        set = chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode & 07777) == 0;
    }
    ::close(fd);
    return set;
}

bool isReadOnly(std::string_view path) {
    const auto attributes = fileAttributes(path);
    return attributes && (*attributes & FILE_ATTRIBUTE_READONLY);
}

} // namespace win

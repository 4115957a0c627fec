#include "platform/win/file_attributes.h"

#include "platform/win/native_path.h"

#include <sys/stat.h>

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
    const std::string native = toNative(path);
    struct stat st {};
    if (stat(native.c_str(), &st) != 0)
        return false;
    const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY)
                            ? (st.st_mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH})
                            : (st.st_mode | S_IWUSR);
    return chmod(native.c_str(), mode & 07777) == 0;
}

bool isReadOnly(std::string_view path) {
    const auto attributes = fileAttributes(path);
    return attributes && (*attributes & FILE_ATTRIBUTE_READONLY);
}

} // namespace win

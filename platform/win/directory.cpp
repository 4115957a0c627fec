/*
 * Makes a single folder and sorts the system's error into results a caller can tell apart.
 */
#include "platform/win/directory.h"

#include "platform/win/native_path.h"

#include <cerrno>
#include <sys/stat.h>

namespace win {

CreateDirectoryResult createDirectory(std::string_view path) {
    // The process's umask takes permissions away from 0777.
    if (::mkdir(toNative(path).c_str(), 0777) == 0)
        return CreateDirectoryResult::created;
    if (errno == EEXIST)
        return CreateDirectoryResult::alreadyExists;
    return errno == ENAMETOOLONG ? CreateDirectoryResult::tooLong : CreateDirectoryResult::failed;
}

} // namespace win

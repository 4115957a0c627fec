#include "platform/win/directory.h"

#include "platform/win/native_path.h"

#include <cerrno>
#include <sys/stat.h>

namespace win {

CreateDirectoryResult createDirectory(std::string_view path) {
    if (::mkdir(toNative(path).c_str(), 0777) == 0)
        return CreateDirectoryResult::created;
    return errno == EEXIST ? CreateDirectoryResult::alreadyExists : CreateDirectoryResult::failed;
}

} // namespace win

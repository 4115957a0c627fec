#include "platform/win/file_links.h"

#include "platform/win/native_path.h"

#include <sys/stat.h>
#include <unistd.h>

namespace win {

bool linkFile(std::string_view existing, std::string_view newName) {
    return ::link(toNative(existing).c_str(), toNative(newName).c_str()) == 0;
}

bool isSymbolicLink(std::string_view path) {
    struct stat st {};
    return ::lstat(toNative(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace win

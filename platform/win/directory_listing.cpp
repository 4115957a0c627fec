/*
 * Lists a folder's names and removes empty folders through the POSIX calls.
 */
#include "platform/win/directory_listing.h"

#include "platform/win/native_path.h"

#include <algorithm>
#include <dirent.h>
#include <unistd.h>

namespace win {

std::vector<std::string> listDirectory(std::string_view path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(toNative(path).c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        // This view points into the entry, which the next readdir may overwrite; emplace_back
        // makes the copy that stays.
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    // readdir promises no order.
    std::ranges::sort(names);
    return names;
}

bool removeDirectory(std::string_view path) { return ::rmdir(toNative(path).c_str()) == 0; }

} // namespace win

/*
 * Makes hard links, recognises symbolic links, and tells whether a path is still inside a folder
 * once realpath has resolved both.
 */
#include "platform/win/file_links.h"

#include "platform/win/native_path.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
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

namespace {

std::optional<std::string> resolved(const std::string& native) {
    // With a null buffer realpath allocates the result with malloc, so free has to release it.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(native.c_str(), nullptr), &std::free);
    return real ? std::optional<std::string>(real.get()) : std::nullopt;
}

} // namespace

bool staysWithinAfterLinks(std::string_view path, std::string_view folder) {
    const std::string native = toNative(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0)
        return true;
    const auto real = resolved(native);
    const auto root = resolved(toNative(folder));
    // The added slash keeps /a/bc from passing as inside /a/b. A root of "/" already ends in one,
    // and "//" would match no resolved path.
    return real && root && (*real == *root || real->starts_with(*root == "/" ? *root : *root + "/"));
}

} // namespace win

/*
 * Settles on one absolute directory by trying the argument, the executable's folder and the
 * current directory in that order; the argument and the current directory go through the same
 * normalisation.
 */
#include "installer/model_directory.h"

#include "platform/win/file_system.h"
#include "platform/win/module_path.h"
#include "platform/win/native_path.h"

std::string WithoutTrailingBackslash(std::string_view directory) {
    std::string dir(directory);
    const bool absolute = (!dir.empty() && dir[0] == '\\') || (dir.size() >= 2 && dir[1] == ':');
    if (!absolute)
        dir = dir.empty() || dir == "." ? win::currentDirectory() : win::currentDirectory() + "\\" + dir;
    // A lone "\" stays, so that the root does not become an empty path; "C:\" does shrink to "C:".
    while (dir.size() > 1 && dir.back() == '\\')
        dir.pop_back();
    return dir;
}

std::string FindModelDirectory(const std::optional<std::string>& nativeArgument) {
    if (nativeArgument)
        return WithoutTrailingBackslash(win::fromNative(*nativeArgument));
    const std::string executable = win::moduleFileName();
    const std::size_t slash = executable.rfind('\\');
    if (slash != std::string::npos) {
        const std::string folder = executable.substr(0, slash);
        if (win::fileExists(folder + "\\InstSkript.txt"))
            return folder;
    }
    return WithoutTrailingBackslash(win::currentDirectory());
}

#include "platform/win/native_path.h"

#include "platform/base/ascii_case.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace win {
namespace {

bool exists(const std::string& native) {
    struct stat st {};
    return lstat(native.c_str(), &st) == 0;
}

// The entry of `folder` whose name matches `part` case-insensitively; the first in byte order when
// several do, so that the choice does not depend on the directory's order.
std::string findIgnoringCase(const std::string& folder, const std::string& part) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string best;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (equalsIgnoringCase(name, part) && (best.empty() || name < best))
            best = name;
    }
    closedir(dir);
    return best;
}

std::vector<std::string> splitParts(std::string_view path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!current.empty())
                parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

bool hasDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

} // namespace

std::string fromNative(std::string_view nativePath) {
    std::string out(nativePath);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

std::string driveFolder(char driveLetter) {
    std::string prefix;
    if (const char* wine = std::getenv("WINEPREFIX"); wine && *wine) {
        prefix = wine;
    } else {
        const char* home = std::getenv("HOME");
        prefix = home ? home : "";
        prefix += "/.wine";
    }
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    prefix += "/dosdevices/";
    prefix += lowerAscii(driveLetter);
    prefix += ':';
    return prefix;
}

std::string toNative(std::string_view windowsPath) {
    std::string_view rest = windowsPath;
    std::string native;
    if (hasDrive(rest)) {
        native = driveFolder(rest[0]);
        rest.remove_prefix(2);
    } else if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
        native.push_back('/');
    }
    const bool endsWithSeparator = !rest.empty() && (rest.back() == '\\' || rest.back() == '/');
    // Each part as the OS names it today (UTF-8), and as held, for a folder whose name still has the
    // bytes of an old archive (Windows-1252) and so exists only under those.
    const std::vector<std::string> held = splitParts(rest);
    std::vector<std::string> parts;
    for (const std::string& part : held)
        parts.push_back(toUtf8(part));
    const auto append = [](std::string& to, const std::string& part) {
        if (!to.empty() && to.back() != '/')
            to += '/';
        to += part;
    };
    // Every part of an existing path exists with its exact name, so the longest existing prefix is
    // found by halving rather than by one lookup per level, which deep trees would make quadratic.
    std::size_t exact = 0;
    for (std::size_t low = 0, high = parts.size(); low < high;) {
        const std::size_t mid = (low + high + 1) / 2;
        std::string prefix = native;
        for (std::size_t i = 0; i < mid; ++i)
            append(prefix, parts[i]);
        if (exists(prefix))
            low = exact = mid;
        else
            high = mid - 1;
    }
    for (std::size_t i = 0; i < exact; ++i)
        append(native, parts[i]);
    bool resolving = true;
    for (std::size_t i = exact; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (resolving && part != "." && part != "..") {
            std::string candidate = native;
            append(candidate, part);
            if (exists(candidate)) {
                native = std::move(candidate);
                continue;
            }
            candidate = native;
            append(candidate, held[i]);
            if (held[i] != part && exists(candidate)) {
                native = std::move(candidate);
                continue;
            }
            std::string match = findIgnoringCase(native, part);
            if (match.empty() && held[i] != part)
                match = findIgnoringCase(native, held[i]);
            resolving = !match.empty();
            append(native, resolving ? match : part);
            continue;
        }
        append(native, part);
    }
    if (native.empty())
        native.push_back('.');
    if (endsWithSeparator && native.back() != '/')
        native += '/';
    return native;
}

} // namespace win

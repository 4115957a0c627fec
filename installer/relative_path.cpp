#include "installer/relative_path.h"

#include <algorithm>

bool StaysInside(std::string_view relative) {
    // A zero byte would cut the path where the OS reads it, after every check of its parts.
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    if (relative.empty() || relative.front() == '\\' || relative.front() == '/' ||
        relative.find(':') != std::string_view::npos || std::ranges::any_of(relative, control))
        return false;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = relative.size();
        if (relative.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

#include "installer/relative_path.h"

bool StaysInside(std::string_view relative) {
    if (relative.empty() || relative.front() == '\\' || relative.front() == '/' ||
        relative.find(':') != std::string_view::npos)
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

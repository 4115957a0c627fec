#pragma once
// The texture list merge done the plain way: one std::string, every search a scan over it, and the
// search for the next listed number going up one number at a time. The installer must give the same
// text; tests, the fuzz target and the benchmark compare against it. Header-only, so that the fuzz
// and benchmark programs can use it too.
#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace literal {

// stepByStep tries every number in turn; oneScan finds the same smallest listed number in one pass,
// for inputs whose numbers are too far apart to step through.
enum class UpwardSearch { stepByStep, oneScan };

inline int toInt(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

inline std::string normaliseLoaded(const std::string& file) {
    std::istringstream in(file);
    std::string text, word;
    while (in >> word) {
        text += word;
        if (word.back() == ')' || word.back() == '{')
            text += '\t';
        else if (word.back() == '}')
            text += "\n\t\t";
    }
    return text;
}

inline std::size_t blockEnd(const std::string& list, std::size_t start) {
    std::size_t i = list.find('{', start);
    if (i == std::string::npos)
        return list.size();
    int depth = 1;
    for (++i; i < list.size(); ++i) {
        if (list[i] == '{')
            ++depth;
        else if (list[i] == '}' && --depth == 0)
            return i;
    }
    return list.size();
}

// The smallest number in [low, high] whose key "id(<n>)" the list holds, or high + 1.
inline long long lowestListed(const std::string& list, int low, int high) {
    long long best = static_cast<long long>(high) + 1;
    for (std::size_t at = list.find("id("); at != std::string::npos; at = list.find("id(", at + 1)) {
        const std::size_t close = list.find(')', at + 3);
        if (close == std::string::npos || close == at + 3 || close - at - 3 > 11)
            continue;
        const std::string digits = list.substr(at + 3, close - at - 3);
        const int n = toInt(digits);
        if (std::to_string(n) == digits && n >= low && n <= high && n < best)
            best = n;
    }
    return best;
}

inline std::size_t findInsertPosition(std::string& list, int id, int last, bool replace,
                                      UpwardSearch search) {
    for (;;) {
        const std::size_t key = list.find("id(" + std::to_string(id) + ")");
        if (key != std::string::npos) {
            const std::size_t start = list.rfind("Textur{", key);
            if (start == std::string::npos)
                return list.size();
            if (replace)
                list.erase(start, blockEnd(list, start) - start + 1);
            return start;
        }
        if (id >= last) {
            const std::size_t brace = list.rfind('}');
            return brace == std::string::npos ? list.size() : brace;
        }
        replace = false;
        if (search == UpwardSearch::stepByStep) {
            ++id;
        } else {
            const long long next = lowestListed(list, id + 1, last);
            if (next > last) {
                const std::size_t brace = list.rfind('}');
                return brace == std::string::npos ? list.size() : brace;
            }
            id = static_cast<int>(next);
        }
    }
}

inline int lastTextureId(const std::string& list) {
    const std::size_t at = list.rfind("id(");
    if (at == std::string::npos)
        return 0;
    const std::size_t close = list.find(')', at + 3);
    return toInt(list.substr(at + 3, close == std::string::npos ? std::string::npos : close - at - 3));
}

inline std::string merge(std::string list, const std::vector<std::string>& entries, UpwardSearch search) {
    for (const std::string& entry : entries) {
        const std::size_t arrow = entry.find(">>");
        if (arrow == std::string::npos)
            continue;
        const int last = lastTextureId(list);
        const int id = toInt(entry.substr(0, arrow));
        const std::size_t at = findInsertPosition(list, id, last, true, search);
        std::string block;
        for (const char c : entry.substr(arrow + 2)) {
            block += c;
            if (c == ')' || c == '{')
                block += '\t';
            else if (c == '}')
                block += "\n\t\t";
        }
        list.insert(at, block);
    }
    return list;
}

} // namespace literal

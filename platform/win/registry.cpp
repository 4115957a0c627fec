/*
 * Answers registry queries from the text of system.reg in the Wine prefix. Opening a key builds
 * its full lower-case path, checks it against the file and stores the path under a new handle;
 * querying a value turns the handle back into that path. Both go through one lookup that reads the
 * whole file afresh, so a query sees the file as it is then, not as it was when the key was
 * opened. The handle table and its counter are the only state kept between calls.
 */
#include "platform/win/registry.h"

#include "platform/base/ascii_case.h"
#include "platform/win/codepage.h"
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"

#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace win {
namespace {

// system.reg holds HKEY_LOCAL_MACHINE; the classes root is its Software\Classes.
constexpr std::string_view classesRootPrefix = "software\\classes";
// 512 << 20 is 536870912 bytes, or 512 MiB.
constexpr std::uint64_t maxRegistryFileBytes = std::uint64_t{512} << 20;

// Built on first use, so it is ready whatever order other static objects start in. The stored
// paths never end in a backslash, which the name comparison in lookUpRegistryText depends on.
std::map<RegistryKey, std::string>& openKeys() {
    static std::map<RegistryKey, std::string> keys; // handle -> full lower-case key path
    return keys;
}

// Cuts 14 characters off the end: "/home/u/.wine/dosdevices/c:" becomes "/home/u/.wine". Only the
// length is used, so driveFolder must keep returning a path with exactly this tail.
std::string winePrefixFolder() {
    const std::string drive = driveFolder('c'); // <prefix>/dosdevices/c:
    return drive.substr(0, drive.size() - std::strlen("/dosdevices/c:"));
}

// A quoted registry text starting after its opening quote: \\, \" and \xHHHH escapes (and the usual
// letter escapes). Returns the text and moves `pos` past the closing quote; nothing when unterminated.
std::optional<std::string> readQuoted(std::string_view line, std::size_t& pos) {
    std::string out;
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"')
            return out;
        // A backslash that ends the line has nothing to escape and is kept as text; the closing
        // quote is then missing too, so the caller gets nothing.
        if (c != '\\' || pos >= line.size()) {
            out += c;
            continue;
        }
        const char e = line[pos++];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case '0':
            out += '\0';
            break;
        case 'x': {
            unsigned value = 0;
            int digits = 0;
            // Takes one to four digits and stops at the first other character: \x41g gives "A" and
            // then a plain "g".
            while (digits < 4 && pos < line.size() && std::isxdigit(static_cast<unsigned char>(line[pos]))) {
                const char h = lowerAscii(line[pos]);
                value = value * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : h - 'a' + 10);
                ++pos;
                ++digits;
            }
            appendUtf8(out, value);
            break;
        }
        default:
            out += e;
            break; // \\ and \" and anything unknown stand for themselves
        }
    }
    return std::nullopt;
}

// The key name of a "[...]" line with the file's doubled backslashes made single, lower-case.
std::optional<std::string> sectionName(std::string_view line) {
    if (line.empty() || line[0] != '[')
        return std::nullopt;
    // The first ']' ends the name, so the timestamp Wine writes after it is ignored.
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string name;
    const std::string_view raw = line.substr(1, close - 1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        name += raw[i];
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\\')
            ++i;
    }
    return lowerAscii(name);
}

RegistryLookup lookUp(const std::string& keyPath, std::optional<std::string_view> valueName) {
    const auto file = readFile(fromNative(winePrefixFolder() + "/system.reg"), maxRegistryFileBytes);
    if (!file)
        return {};
    return lookUpRegistryText(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()),
                              keyPath, valueName);
}

} // namespace

// A key exists when its own section or one below it is present, as Wine leaves out sections of
// keys that only hold keys.
RegistryLookup lookUpRegistryText(std::string_view text, const std::string& keyPath,
                                  std::optional<std::string_view> valueName) {
    RegistryLookup result;
    // An empty name asks for the key's default value, while no name at all asks only whether the
    // key exists.
    const std::string wantedName = valueName ? lowerAscii(*valueName) : std::string();
    bool inKey = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a newline; start then lands past the end and the loop stops.
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (const auto name = sectionName(line)) {
            // Set anew at each section line, so values count only up to the next '['.
            inKey = *name == keyPath;
            // The backslash test keeps out siblings that share a prefix: for
            // "software\classes\.gsb", a section ending in ".gsb\shell" proves the key, but one
            // ending in ".gsbx" does not.
            if (inKey || (name->size() > keyPath.size() && name->compare(0, keyPath.size(), keyPath) == 0 &&
                          (*name)[keyPath.size()] == '\\'))
                result.keyExists = true;
            continue;
        }
        // The first matching value wins; later lines are walked but no longer parsed.
        if (!inKey || !valueName || line.empty() || result.value)
            continue;
        std::size_t pos = 0;
        std::optional<std::string> name;
        if (line[0] == '@') {
            name = std::string();
            pos = 1;
        } else if (line[0] == '"') {
            pos = 1;
            name = readQuoted(line, pos);
        }
        // After a quoted name, pos stands just behind its closing quote, where the '=' must follow
        // directly.
        if (!name || lowerAscii(*name) != wantedName || pos >= line.size() || line[pos] != '=')
            continue;
        ++pos;
        // A type prefix without a colon moves pos to the line's end, which gives an empty text
        // below.
        if (line.compare(pos, 4, "str(") == 0) { // str(2):"..." and friends
            pos = line.find(':', pos);
            pos = pos == std::string_view::npos ? line.size() : pos + 1;
        }
        if (pos < line.size() && line[pos] == '"') {
            ++pos;
            result.value = readQuoted(line, pos);
        } else {
            result.value = std::string(line.substr(pos)); // dword:/hex: values as their text
        }
    }
    return result;
}

// The access argument is ignored. *result is cleared first, so a failed open leaves 0 there
// instead of an old handle.
long regOpenKeyEx(RegistryKey parent, std::string_view subKey, unsigned, RegistryKey* result) {
    *result = 0;
    std::string path;
    if (parent == HKEY_CLASSES_ROOT) {
        path = classesRootPrefix;
    } else {
        const auto it = openKeys().find(parent);
        if (it == openKeys().end())
            return ERROR_INVALID_HANDLE;
        path = it->second;
    }
    while (!subKey.empty() && subKey.front() == '\\')
        subKey.remove_prefix(1);
    // An empty subKey opens the parent's own path again under a second handle, which needs its own
    // close.
    if (!subKey.empty()) {
        path += '\\';
        path += lowerAscii(subKey);
    }
    // Section names are compared whole, so a path left with a trailing backslash would not match
    // its own section.
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    if (!lookUp(path, std::nullopt).keyExists)
        return ERROR_FILE_NOT_FOUND;
    // The first handle is 0x1004. Numbers count up and are not taken back on close, so a closed
    // handle is reported as invalid instead of naming another key.
    static RegistryKey nextHandle = 0x1000;
    nextHandle += 4;
    openKeys()[nextHandle] = path;
    *result = nextHandle;
    return ERROR_SUCCESS;
}

// HKEY_CLASSES_ROOT is not in the table, so it must be opened with regOpenKeyEx before its values
// can be read.
long regQueryValueEx(RegistryKey key, std::string_view valueName, char* buffer, std::uint32_t* size) {
    const auto it = openKeys().find(key);
    if (it == openKeys().end())
        return ERROR_INVALID_HANDLE;
    const RegistryLookup found = lookUp(it->second, valueName);
    if (!found.value)
        return ERROR_FILE_NOT_FOUND;
    // "abc" needs 4 bytes. The caller's size is read before it is overwritten, as *size serves as
    // both input and output.
    const std::size_t needed = found.value->size() + 1;
    const std::uint32_t available = *size;
    *size = static_cast<std::uint32_t>(needed);
    // A null buffer ends here too, after *size is set, so a caller can ask for the size first and
    // then call again.
    if (!buffer || needed > available)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, found.value->c_str(), needed);
    return ERROR_SUCCESS;
}

// Closing a handle twice erases nothing the second time and gives ERROR_INVALID_HANDLE.
long regCloseKey(RegistryKey key) {
    return openKeys().erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

std::size_t openRegistryKeyCount() {
    return openKeys().size();
}

} // namespace win

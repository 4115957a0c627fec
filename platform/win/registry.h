#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Read-only access to the Wine prefix's registry ($WINEPREFIX/system.reg). Keys are handles as on
// Windows: every successful open must be closed.
namespace win {

using RegistryKey = std::uintptr_t;
inline constexpr RegistryKey HKEY_CLASSES_ROOT = 0x80000000u;

enum RegistryStatus : long {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_INVALID_HANDLE = 6,
    ERROR_MORE_DATA = 234,
};
inline constexpr unsigned KEY_READ = 0x20019;

// Opens subKey (one or more parts separated by '\') below an open key or a root.
long regOpenKeyEx(RegistryKey parent, std::string_view subKey, unsigned access, RegistryKey* result);
// Copies the value's text with its terminating zero into buffer; *size is the buffer's size on entry
// and the bytes needed (zero included) on return. A buffer too small gives ERROR_MORE_DATA.
long regQueryValueEx(RegistryKey key, std::string_view valueName, char* buffer, std::uint32_t* size);
long regCloseKey(RegistryKey key);

struct RegistryLookup {
    bool keyExists = false;
    std::optional<std::string> value;
};
// Looks a key up in the text of a registry file (keyPath lower-case, single backslashes, relative
// to the file's root) and, when valueName is given, one of its values as text.
RegistryLookup lookUpRegistryText(std::string_view fileText, const std::string& keyPath,
                                  std::optional<std::string_view> valueName);

// Keys opened and not yet closed, for checking that every path closes what it opened.
std::size_t openRegistryKeyCount();

} // namespace win

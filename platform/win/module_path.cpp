/*
 * Finds the running executable through the /proc/self/exe link.
 */
#include "platform/win/module_path.h"

#include "platform/win/native_path.h"

#include <unistd.h>

namespace win {

std::string nativeModuleFileName() {
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink cuts a long path without an error and adds no closing zero, so a completely
        // filled buffer may hold a cut path and is retried at double size.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string moduleFileName() {
    const std::string native = nativeModuleFileName();
    return native.empty() ? native : fromNative(native);
}

} // namespace win

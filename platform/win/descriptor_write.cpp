/*
 * Repeats write until the whole buffer is out, as one call may take only part of it.
 */
#include "platform/win/descriptor_write.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace win {

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, so the loop cannot spin without progress.
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace win

/*
 * Opens without blocking, checks the opened descriptor instead of the path, then switches blocking
 * back on.
 */
#include "platform/win/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace win {

int openRegularFile(const std::string& nativePath, struct stat* status) {
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    const int flags = fcntl(fd, F_GETFL);
    // Each failure after the open ends here, so the descriptor is closed before returning -1.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    if (status)
        *status = st;
    return fd;
}

} // namespace win

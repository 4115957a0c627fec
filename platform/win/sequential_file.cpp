/*
 * Wraps one descriptor from openRegularFile and closes it once, with -1 marking an object that was
 * moved from. Reads advance the descriptor's own position, so each continues where the last one
 * stopped.
 */
#include "platform/win/sequential_file.h"

#include "platform/win/native_path.h"
#include "platform/win/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace win {

std::optional<SequentialFile> SequentialFile::open(std::string_view path) {
    struct stat st {};
    const int fd = openRegularFile(toNative(path), &st);
    if (fd < 0)
        return std::nullopt;
    // Only a hint to the kernel; its result does not matter.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return SequentialFile(fd, static_cast<std::uint64_t>(st.st_size));
}

SequentialFile::SequentialFile(SequentialFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

SequentialFile& SequentialFile::operator=(SequentialFile&& other) noexcept {
    // Without this test, self-assignment would close the descriptor it is about to keep.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

SequentialFile::~SequentialFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t SequentialFile::read(void* into, std::size_t maxBytes) {
    for (;;) {
        const ssize_t n = ::read(fd_, into, maxBytes);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        // A signal can interrupt a read before data arrives; returning 0 then would look like the
        // file's end.
        if (errno != EINTR)
            return 0;
    }
}

} // namespace win

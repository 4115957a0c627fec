/*
 * Appends bytes to a file and forces them to the disk on request; after a failed open, append and
 * sync return false.
 */
#include "platform/win/durable_file.h"

#include "platform/win/descriptor_write.h"
#include "platform/win/native_path.h"

#include <fcntl.h>
#include <unistd.h>

namespace win {

DurableFile::DurableFile(std::string_view path)
    : fd_(::open(toNative(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {}

DurableFile::~DurableFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool DurableFile::append(std::string_view bytes, bool sync) {
    // The sync runs only after a complete write. The parameter hides the method, hence this->.
    return fd_ >= 0 && writeAll(fd_, bytes.data(), bytes.size()) && (!sync || this->sync());
}

bool DurableFile::sync() {
    return fd_ >= 0 && ::fdatasync(fd_) == 0;
}

bool syncDirectory(std::string_view path) {
    const int fd = ::open(toNative(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The result is kept so that the descriptor is closed either way.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace win

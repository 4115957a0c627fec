#include "platform/win/file_system.h"

#include "platform/win/native_path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace {

bool statMode(std::string_view path, mode_t type) {
    struct stat st {};
    return stat(toNative(path).c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::optional<Bytes> readFile(std::string_view path, std::uint64_t maxBytes) {
    const int fd = ::open(toNative(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    Bytes bytes(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break; // the file shrank while being read
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

bool writeFileAtomic(std::string_view path, const void* data, std::size_t size) {
    const std::string target = toNative(path);
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    struct stat old {};
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    fchmod(fd, stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    const bool written = writeAll(fd, data, size) && fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::FILE* openFile(std::string_view path, const char* mode) { return std::fopen(toNative(path).c_str(), mode); }

bool fileExists(std::string_view path) { return statMode(path, S_IFREG); }

bool directoryExists(std::string_view path) { return statMode(path, S_IFDIR); }

bool deleteFile(std::string_view path) { return ::unlink(toNative(path).c_str()) == 0; }

bool renameFile(std::string_view from, std::string_view to) {
    return ::rename(toNative(from).c_str(), toNative(to).c_str()) == 0;
}

std::string currentDirectory() {
    std::string buffer(4096, '\0');
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return ".";
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return fromNative(buffer);
}

bool setCurrentDirectory(std::string_view path) { return ::chdir(toNative(path).c_str()) == 0; }

} // namespace win

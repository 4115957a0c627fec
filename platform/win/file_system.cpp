/*
 * Reads, writes, tests, renames and deletes files named by Windows-style paths, and handles the
 * current directory. Each path goes through toNative before a system call. Reading goes through
 * openRegularFile and writing through FileReplacement, so both refuse special files.
 */
#include "platform/win/file_system.h"

#include "platform/win/file_replacement.h"
#include "platform/win/native_path.h"
#include "platform/win/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace {

bool statMode(std::string_view path, mode_t type) {
    struct stat st {};
    // stat follows links, so a link counts as what it leads to and a dangling one as missing.
    return stat(toNative(path).c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

} // namespace

std::optional<Bytes> readFile(std::string_view path, std::uint64_t maxBytes) {
    struct stat st {};
    const int fd = openRegularFile(toNative(path), &st);
    if (fd < 0)
        return std::nullopt;
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    // The size is the one taken at opening: bytes appended later are not read, and a size of 0
    // gives an empty vector, not nullopt.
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
    FileReplacement file(target);
    if (!file.isOpen())
        return false;
    // The file being replaced keeps its permissions, never a set-id or sticky bit.
    struct stat old {};
    // With no old file stat fails and the new file's default mode stays. The mode is set before
    // the first byte, so the new contents are not stored under wider permissions than the old ones
    // had.
    if (stat(target.c_str(), &old) == 0 && fchmod(file.descriptor(), old.st_mode & 0777) != 0)
        return false;
    return file.write(data, size) && file.commit();
}

bool canOpenForReading(std::string_view path) {
    const int fd = openRegularFile(toNative(path));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool fileExists(std::string_view path) { return statMode(path, S_IFREG); }

bool directoryExists(std::string_view path) { return statMode(path, S_IFDIR); }

bool deleteFile(std::string_view path) { return ::unlink(toNative(path).c_str()) == 0; }

bool renameFile(std::string_view from, std::string_view to) {
    // An existing file under the new name is replaced.
    return ::rename(toNative(from).c_str(), toNative(to).c_str()) == 0;
}

std::string currentDirectory() {
    std::string buffer(4096, '\0');
    while (!::getcwd(buffer.data(), buffer.size())) {
        // ERANGE means that the path and its closing zero do not fit, so the buffer doubles, 4096
        // to 8192 and so on.
        if (errno != ERANGE)
            return ".";
        buffer.resize(buffer.size() * 2);
    }
    // Cuts the zero padding behind the path, which would otherwise count as part of the string.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return fromNative(buffer);
}

bool setCurrentDirectory(std::string_view path) { return ::chdir(toNative(path).c_str()) == 0; }

} // namespace win

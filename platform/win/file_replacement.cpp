#include "platform/win/file_replacement.h"

#include "platform/win/descriptor_write.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace {

// ".rv<pid>.<n>.tmp" in hex: at most 24 bytes, whatever the target's name.
std::string temporaryName() {
    static std::atomic<unsigned> counter{0};
    char name[32];
    std::snprintf(name, sizeof name, ".rv%x.%x.tmp", static_cast<unsigned>(::getpid()), counter++);
    return name;
}

bool mayReplace(int folder, const std::string& name) {
    struct stat st {};
    if (fstatat(folder, name.c_str(), &st, 0) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0;
}

constexpr int attempts = 100;

} // namespace

FileReplacement::FileReplacement(const std::string& nativeTarget) {
    const std::size_t slash = nativeTarget.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : nativeTarget.substr(0, slash);
    name_ = slash == std::string::npos ? nativeTarget : nativeTarget.substr(slash + 1);
    if (name_.empty() || name_ == "." || name_ == "..")
        return;
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0 || !mayReplace(folder_, name_))
        return;
    // An unnamed temporary is named at the end through /proc; without it, it could not be named.
    if (::access("/proc/self/fd", X_OK) == 0)
        fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    for (int attempt = 0; fd_ < 0 && attempt < attempts; ++attempt) {
        temporary_ = temporaryName();
        fd_ = ::openat(folder_, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0)
        temporary_.clear();
}

FileReplacement::~FileReplacement() {
    if (!temporary_.empty())
        ::unlinkat(folder_, temporary_.c_str(), 0);
    if (fd_ >= 0)
        ::close(fd_);
    if (folder_ >= 0)
        ::close(folder_);
}

bool FileReplacement::write(const void* data, std::size_t size) {
    return fd_ >= 0 && writeAll(fd_, data, size);
}

// An unnamed temporary gets a name only now, after its last byte: the window in which a kill can
// leave it behind is one rename long.
bool FileReplacement::nameTemporary() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string name = temporaryName();
        if (::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            ::linkat(fd_, "", folder_, name.c_str(), AT_EMPTY_PATH) == 0) {
            temporary_ = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool FileReplacement::commit(bool replace) {
    if (fd_ < 0 || ::fsync(fd_) != 0)
        return false;
    if (temporary_.empty() && !nameTemporary())
        return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return false;
    // Without replacing, a second name and no rename: linkat fails when the target is there.
    const bool placed = replace ? ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0
                                : ::linkat(folder_, temporary_.c_str(), folder_, name_.c_str(), 0) == 0;
    if (placed && replace)
        temporary_.clear();
    return placed && ::fsync(folder_) == 0;
}

} // namespace win

#include "platform/win/file_copy.h"

#include "platform/win/file_attributes.h"
#include "platform/win/file_times.h"
#include "platform/win/native_path.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win {
namespace {

bool copyContents(int in, int out) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

} // namespace

bool copyFile(std::string_view from, std::string_view to, bool failIfExists) {
    const std::string source = toNative(from);
    const std::string target = toNative(to);
    struct stat targetStat {};
    if (stat(target.c_str(), &targetStat) == 0) {
        if (failIfExists || !S_ISREG(targetStat.st_mode) || (targetStat.st_mode & S_IWUSR) == 0)
            return false;
    }
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat sourceStat {};
    if (fstat(in, &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode)) {
        ::close(in);
        return false;
    }
    std::string temp = target + ".XXXXXX";
    const int out = mkstemp(temp.data());
    if (out < 0) {
        ::close(in);
        return false;
    }
    const bool copied = copyContents(in, out) && fsync(out) == 0;
    ::close(in);
    struct timespec times[2] = {{0, UTIME_OMIT}, sourceStat.st_mtim};
    const bool finished = ::close(out) == 0 && copied && utimensat(AT_FDCWD, temp.c_str(), times, 0) == 0 &&
                          chmod(temp.c_str(), sourceStat.st_mode & 07777) == 0 &&
                          ::rename(temp.c_str(), target.c_str()) == 0;
    if (!finished)
        ::unlink(temp.c_str());
    return finished;
}

} // namespace win

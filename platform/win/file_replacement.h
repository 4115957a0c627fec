#pragma once
#include <cstddef>
#include <string>

namespace win {

// The new version of a file, written where nobody sees it and put in place only when complete. It is
// an unnamed temporary in the target's folder where the file system has them, so a killed run leaves
// nothing behind; elsewhere a short hidden name that fits however long the target's name is. Only a
// missing file or a regular, writable one is replaced: never a FIFO, a device, a folder or a file
// that is write-protected. A new file gets the usual mode, 0666 less the umask.
class FileReplacement {
public:
    explicit FileReplacement(const std::string& nativeTarget);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False when the target may not be replaced or no temporary could be made.
    bool isOpen() const { return fd_ >= 0; }
    // For the attributes and times, which are set on the descriptor, never by name.
    int descriptor() const { return fd_; }
    bool write(const void* data, std::size_t size);
    // Syncs the bytes, gives them the target's name (replacing the file there unless told not to)
    // and syncs the folder, so that a finished file survives a power loss. False leaves the target
    // as it was.
    bool commit(bool replace = true);

private:
    bool nameTemporary();

    int folder_ = -1;
    int fd_ = -1;
    std::string name_;      // the target's name in its folder
    std::string temporary_; // the temporary's name, once it has one
};

} // namespace win

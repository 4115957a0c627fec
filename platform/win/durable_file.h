#pragma once
#include <string>
#include <string_view>

namespace win {

// A file that grows by whole records, each on disk before append returns: a write-ahead journal.
class DurableFile {
public:
    // Creates the file (or opens it to add to it).
    explicit DurableFile(std::string_view path);
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Writes the bytes at the end and, unless told otherwise, syncs them; false when not all of them
    // reached the file (or the disk).
    bool append(std::string_view bytes, bool sync = true);
    // Puts what was appended without a sync on the disk.
    bool sync();

private:
    int fd_ = -1;
};

// Syncs a folder, so that a name made, renamed or removed in it survives a crash.
bool syncDirectory(std::string_view path);

} // namespace win

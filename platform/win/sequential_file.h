#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace win {

// A regular file read from start to end in pieces, for readers that parse as they read instead of
// holding the whole file. The path is Windows-style (see native_path.h).
class SequentialFile {
public:
    // None when the path names no readable regular file.
    static std::optional<SequentialFile> open(std::string_view path);

    SequentialFile(SequentialFile&& other) noexcept;
    SequentialFile& operator=(SequentialFile&& other) noexcept;
    SequentialFile(const SequentialFile&) = delete;
    SequentialFile& operator=(const SequentialFile&) = delete;
    ~SequentialFile();

    // The size when the file was opened.
    std::uint64_t size() const { return size_; }
    // Up to maxBytes of what follows; 0 at the end of the file or on a read error.
    std::size_t read(void* into, std::size_t maxBytes);

private:
    SequentialFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    int fd_ = -1;
    std::uint64_t size_ = 0;
};

} // namespace win

#pragma once
#include <chrono>
#include <string_view>

namespace win {

// An exclusive lock on a folder between processes, held while the object lives: whoever reads a file
// in it, changes it and writes it back holds it, so that no other run reads the old state meanwhile.
// The lock goes with the process, so a killed run leaves no stale lock behind.
class FolderLock {
public:
    // Waits up to `patience` for the lock.
    FolderLock(std::string_view folder, std::chrono::milliseconds patience);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False when the folder cannot be opened or another process held the lock all that time.
    bool isHeld() const { return fd_ >= 0; }
    // The folder was there, but the lock was not to be had in time.
    bool timedOut() const { return timedOut_; }

private:
    int fd_ = -1;
    bool timedOut_ = false;
};

} // namespace win

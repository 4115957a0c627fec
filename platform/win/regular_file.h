#pragma once
#include <string>

#include <sys/stat.h>

namespace win {

// Opens a native path for reading only when it is a regular file, and without waiting: a FIFO or a
// device is refused before anything reads from it (opening a FIFO for reading would wait for a writer).
// Returns the descriptor (blocking again, close-on-exec) or -1; status receives the file's status.
int openRegularFile(const std::string& nativePath, struct stat* status = nullptr);

} // namespace win

#pragma once
#include <string>

// The document: holds nothing. Opening one only proves that the path names a file that can be read,
// so that a bad command-line path ends start-up before any window opens.
class CAppDoc {
public:
    // Windows-style path; false after a message naming it.
    bool OnOpenDocument(const std::string& path);
};

#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The journals live in the simulator tree, one folder per install:
//   <simulator>\Ruvinda\Journal\<8-digit number>\journal.txt
//                                               \files\<n>     a file the install replaced
//                                               \Texturen.txt  the texture list before the install
// Renaming between the tree and its journals moves a file without copying it. Numbers grow, so the
// highest is the newest install.
struct JournalFolder {
    std::uint32_t number = 0;
    std::string path; // Windows-style, no trailing backslash

    std::string JournalPath() const { return path + "\\journal.txt"; }
    std::string FilesPath() const { return path + "\\files"; }
    std::string BackupPath(std::uint32_t file) const { return FilesPath() + "\\" + std::to_string(file); }
    std::string TextureListBackupPath() const { return path + "\\Texturen.txt"; }
};

// <simulator>\Ruvinda and <simulator>\Ruvinda\Journal.
std::string RuvindaFolder(const std::string& simulatorDirectory);
std::string JournalsFolder(const std::string& simulatorDirectory);

// Every journal folder, oldest first.
std::vector<JournalFolder> ListJournalFolders(const std::string& simulatorDirectory);

// A new, empty journal folder numbered above all others, with its files folder; nothing when the
// tree does not let it be made.
std::optional<JournalFolder> CreateJournalFolder(const std::string& simulatorDirectory);

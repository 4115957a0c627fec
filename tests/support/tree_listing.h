#pragma once
#include <filesystem>
#include <map>
#include <string>

// Every entry below a folder with what tells its states apart: for a file its bytes' hash, size,
// last-write time and permissions; for a folder its permissions; for a link its target.
using TreeListing = std::map<std::string, std::string>;
TreeListing listTree(const std::filesystem::path& root);

// The entries that differ, one a line, for a failure message.
std::string treeDifference(const TreeListing& expected, const TreeListing& actual);

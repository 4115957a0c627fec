#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace win {

// The names in a folder in byte order, without "." and ".."; empty when it cannot be read.
std::vector<std::string> listDirectory(std::string_view path);

// Removes a folder only when it is empty.
bool removeDirectory(std::string_view path);

} // namespace win

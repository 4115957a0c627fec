#pragma once
#include <string_view>

// The warning for a binary model file that ends before its contents or counts more than it holds.
void warnDamagedFile(std::string_view path);

#pragma once
#include <string_view>

namespace win {

enum class CreateDirectoryResult { created, alreadyExists, failed };

// One level: the parent must exist. A file or folder of that name already there is alreadyExists.
CreateDirectoryResult createDirectory(std::string_view path);

} // namespace win

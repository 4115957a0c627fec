#pragma once
#include <string_view>

namespace win {

// tooLong: the path or one of its names is longer than the system takes, so no parent level helps.
enum class CreateDirectoryResult { created, alreadyExists, tooLong, failed };

// One level: the parent must exist. A file or folder of that name already there is alreadyExists.
CreateDirectoryResult createDirectory(std::string_view path);

} // namespace win

#pragma once
#include <string_view>

namespace win {

enum ShowMode : int { SW_HIDE = 0, SW_SHOWNORMAL = 1 };
enum StartResult : unsigned { START_OUT_OF_RESOURCES = 0, START_FILE_NOT_FOUND = 2, START_SUCCEEDED = 33 };

// Starts a program without a shell and without waiting: the first word of the command line (quotes
// allowed) is looked up in the caller's own executable folder, then in the absolute folders of PATH,
// never in the current directory, as given and without a trailing ".exe", case-insensitively; the
// rest are its arguments. The
// program keeps the caller's current directory and is detached, so no zombie remains. Results above
// 31 mean started; the show mode has no meaning for programs without a console here.
unsigned startProgram(std::string_view commandLine, int showMode);

} // namespace win

#pragma once
#include <string>
#include <string_view>

// Text from outside (paths, script entries) on its way to a terminal: control characters (C0 but
// line feed and tab, DEL, C1) and bytes that are not UTF-8 are shown as \xHH, so that an escape
// sequence cannot retitle or clear the terminal or hide the lines after it.
std::string escapeForTerminal(std::string_view text);

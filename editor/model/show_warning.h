#pragma once
#include <string>
#include <string_view>

// The readers' warning: a message box with the exclamation icon, an OK button, no owner and an empty
// caption. The text is UTF-8 and is cut to 1023 bytes like the shared 1024-character message buffer.
void showWarning(std::string_view text);

// A held (Windows-style, Windows-1252) path as messages show it: native and UTF-8.
std::string pathForMessage(std::string_view heldPath);

#pragma once
#include <string>
#include <string_view>

namespace win {

// Texts are held as they come: from model files in Windows-1252, from the OS in UTF-8.
// Anything shown or handed to the OS goes through this: valid UTF-8 stays, anything else is
// read as Windows-1252.
std::string toUtf8(std::string_view heldText);

} // namespace win

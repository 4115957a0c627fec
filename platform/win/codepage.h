#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace win {

// Texts are held as they come: from model files in Windows-1252, from the OS in UTF-8.
// Anything shown or handed to the OS goes through this: valid UTF-8 stays, anything else is
// read as Windows-1252.
std::string toUtf8(std::string_view heldText);

// Appends a code point of the Basic Multilingual Plane (up to 0xFFFF) as UTF-8.
void appendUtf8(std::string& out, std::uint32_t code);

} // namespace win

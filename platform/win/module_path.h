#pragma once
#include <string>

namespace win {

// The full path of the running program's executable, Windows-style (empty when unknown).
std::string moduleFileName();

// The same path as the system names it.
std::string nativeModuleFileName();

} // namespace win

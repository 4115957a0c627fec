#pragma once
#include <string_view>

namespace win {

// Copies a regular file, keeping its last-write time and its read-only state. An existing target is
// replaced only when the copy is complete (written beside it, then renamed), so a failed copy leaves
// it as it was. Fails when the target exists and failIfExists is set, and when the target is
// read-only, as the Windows copy does.
bool copyFile(std::string_view from, std::string_view to, bool failIfExists);

} // namespace win

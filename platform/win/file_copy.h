#pragma once
#include <string_view>

namespace win {

// Copies a regular file, keeping its last-write time and its read-only state; the copy has the mode
// of a new file (never a set-id or sticky bit). An existing target is replaced only when the copy is
// complete (see FileReplacement), so a failed copy leaves it as it was. Fails when the target exists
// and failIfExists is set, and when the target is read-only or no regular file, as the Windows copy
// does. A source that is a FIFO or a device is refused without waiting on it.
bool copyFile(std::string_view from, std::string_view to, bool failIfExists);

} // namespace win

/*
 * Judges from environment variables alone, without opening a connection, whether a GUI can start.
 */
#include "platform/ui/qt/display_check.h"

#include <cstdlib>
#include <string_view>

namespace ui {

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return value && *value;
}

} // namespace

bool guiPlatformAvailable() {
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"))
        return true;
    const std::string_view platform = isSet("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    // Both of these need a display, and none was named above.
    return !platform.empty() && !platform.starts_with("xcb") && !platform.starts_with("wayland");
}

} // namespace ui

#pragma once

namespace ui {

// True when Qt can open its GUI here: a window system to connect to, or a Qt platform chosen that
// needs none (offscreen, eglfs, ...). Qt aborts the process when it cannot.
bool guiPlatformAvailable();

} // namespace ui

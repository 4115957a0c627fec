#pragma once
#include <QImage>

#include <functional>

// Runs the event loop (and with it the idle frames) until the condition holds or time is up.
bool runUntil(const std::function<bool()>& condition, int milliseconds = 10000);

// The whole screen, also saved as LK_BINARY_DIR/name for a person to look at.
QImage screenshot(const char* name);

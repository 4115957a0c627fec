#pragma once
#include <string>

class QWidget;

enum class UninstallOutcome { simulatorMissing, cancelled, nothingInstalled, refused, partly, done };

// What "Deinstallieren" does, with its messages through the message seam: locate the simulator
// (message 102), ask first when `confirm` is set (108), take back the model's newest install, name
// what was kept because it changed since (112) and each file that could not be put back (113), and
// end with 111, or 110 after a failure. No journal: 109; a journal refused: 114.
UninstallOutcome RunUninstall(const std::string& modelDirectory, QWidget* owner, bool confirm);

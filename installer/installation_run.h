#pragma once
#include <string>

class ProgressControl;
class QWidget;

enum class InstallOutcome { simulatorMissing, failed, succeeded };

// What "Installieren" does, with its messages through the message seam: locate the simulator
// (message 102 when it is missing), run the job, report with message 104 or 103.
InstallOutcome RunInstallation(const std::string& modelDirectory, QWidget* owner, ProgressControl& progress);

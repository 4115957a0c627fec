#pragma once
#include <string>

class InstallJob;
class ProgressControl;
class QWidget;

enum class InstallOutcome { simulatorMissing, failed, succeeded };

// What "Installieren" does, with its messages through the message seam: locate the simulator
// (message 102 when it is missing), run the job, report with message 104 or 103.
InstallOutcome RunInstallation(const std::string& modelDirectory, QWidget* owner, ProgressControl& progress);
// The same with a job already made, such as one with the dry run's effects.
InstallOutcome RunInstallation(InstallJob& job, QWidget* owner, ProgressControl& progress);

/*
 * Carries an installation from locating the simulator to the closing message and returns the
 * outcome. The overload taking a directory builds a job that lives for this one call and passes it
 * to the other, so both kinds of caller take the same path.
 */
#include "installer/installation_run.h"

#include "installer/install_job.h"
#include "installer/string_table.h"
#include "platform/ui/message_box.h"

InstallOutcome RunInstallation(const std::string& modelDirectory, QWidget* owner, ProgressControl& progress) {
    InstallJob job(modelDirectory, owner);
    return RunInstallation(job, owner, progress);
}

InstallOutcome RunInstallation(InstallJob& job, QWidget* owner, ProgressControl& progress) {
    if (!Succeeded(job.LocateSimulator())) {
        ShowMessage(owner, LoadString(IDS_SIMULATOR_MISSING), ui::MB_OK);
        return InstallOutcome::simulatorMissing;
    }
    const bool succeeded = Succeeded(job.Install(progress));
    ShowMessage(owner, LoadString(succeeded ? IDS_INSTALL_SUCCEEDED : IDS_INSTALL_FAILED), ui::MB_OK);
    return succeeded ? InstallOutcome::succeeded : InstallOutcome::failed;
}

/*
 * Runs the installation in a fixed order: probe the script, copy the files, merge the textures. A
 * failed step sets the status, but the later ones still run.
 */
#include "installer/install_job.h"

#include "installer/journaled_effects.h"
#include "installer/progress_control.h"

InstallJob::InstallJob(std::string modelDirectory, QWidget* messageOwner)
    : modelDirectory_(std::move(modelDirectory)), messageOwner_(messageOwner) {}

InstallEffects& InstallJob::Effects() {
    // Created on first use, because simulatorDirectory_ is filled in only after construction.
    // Effects set earlier are kept.
    if (!effects_)
        effects_ = std::make_unique<JournaledEffects>(simulatorDirectory_, modelDirectory_);
    return *effects_;
}

InstallStatus InstallJob::Install(ProgressControl& progress) {
    InstallStatus status = S_OK;
    progress.SetRange(0, 4);
    progress.SetPos(0);
    const std::string scriptPath = modelDirectory_ + "\\InstSkript.txt";
    // Joined without a separator, since simulatorDirectory_ already ends with a backslash.
    textureListPath_ = simulatorDirectory_ + "Resourcen\\Parallels\\Texturen.txt";
    progress.SetPos(1);
    if (!scriptReader_.Probe(scriptPath))
        status = E_FAIL;
    progress.SetPos(2);
    if (!InstallFiles())
        status = E_FAIL;
    progress.SetPos(3);
    if (!MergeTextureScript())
        status = E_FAIL;
    progress.SetPos(4);
    return status;
}

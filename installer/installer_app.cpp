/*
 * Shows the installer dialog modally for the stored model directory.
 */
#include "installer/installer_app.h"

#include "installer/installer_dlg.h"

bool CInstallerApp::InitInstance() {
    CInstallerDlg dialog(modelDirectory_);
    dialog.exec();
    return false;
}

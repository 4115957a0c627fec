/*
 * Numbers the dialogs and their controls and declares access to the two shared templates.
 */
#pragma once
#include "platform/ui/qt/dialog_template.h"

// Ruvinda's dialogs: 102 the main window, 100 the about box.
enum ResourceId : int {
    IDD_ABOUTBOX = 100,
    IDD_INSTALLER_DIALOG = 102,
    IDR_MAINFRAME = 128,
    IDC_PROGRESS = 1000,
    IDM_ABOUTBOX = 0x0010,
    IDM_UNINSTALL = 0x0020,
    // The same values as the standard Win32 ids for OK and Cancel.
    IDOK_BUTTON = 1,
    IDCANCEL_BUTTON = 2,
};

const ui::DialogTemplate& InstallerDialogTemplate();
const ui::DialogTemplate& AboutDialogTemplate();

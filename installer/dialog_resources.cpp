/*
 * Describes the main and the about dialog as data. Each template is a function-local static, built
 * on the first call, so the returned reference stays valid while the program runs.
 */
#include "installer/dialog_resources.h"

using ui::ControlKind;

// A control ends with x, y, width and height. The progress bar runs from 7 to 228 and leaves a
// margin of 7 in the width of 235; the buttons end at 100 of 107.
const ui::DialogTemplate& InstallerDialogTemplate() {
    static const ui::DialogTemplate dialog{
        IDD_INSTALLER_DIALOG,
        "Ruvinda",
        "MS Sans Serif",
        8,
        235,
        107,
        {
            {IDOK_BUTTON, ControlKind::pushButton, ui::BS_DEFPUSHBUTTON | ui::WS_TABSTOP, "Installieren", 48,
             86, 50, 14},
            {IDCANCEL_BUTTON, ControlKind::pushButton, ui::WS_TABSTOP, "Abbrechen", 132, 86, 50, 14},
            {ui::IDC_STATIC, ControlKind::staticText, 0,
             "Dieses Programm installiert zusätzliche Modelle zum Programm Vantrel (VTR).", 7, 7, 221, 35},
            {IDC_PROGRESS, ControlKind::progressBar, ui::WS_BORDER, "", 7, 37, 221, 21},
        }};
    return dialog;
}

// Its OK button has the same id as "Installieren" in the main dialog, so the id alone does not
// tell the two apart.
const ui::DialogTemplate& AboutDialogTemplate() {
    static const ui::DialogTemplate dialog{
        IDD_ABOUTBOX,
        "Info über Ruvinda",
        "MS Sans Serif",
        8,
        235,
        55,
        {
            {ui::IDC_STATIC, ControlKind::staticIcon, 0, "", 11, 17, 20, 20},
            {IDOK_BUTTON, ControlKind::pushButton, ui::BS_DEFPUSHBUTTON | ui::WS_GROUP | ui::WS_TABSTOP, "OK",
             178, 7, 50, 14},
        }};
    return dialog;
}

#pragma once

namespace ui {

// Installs the Qt message box as the handler of messageBox (QApplication must exist).
void installQtMessageBox();

} // namespace ui

// lackora: the editor window, or a command chosen by the first argument (each in a file of its own).
#include "editor/app_win_app.h"
#include "editor/command_line.h"
#include "editor/display_check.h"
#include "editor/program_icon.h"
#include "platform/ui/qt/german_qt_texts.h"
#include "platform/ui/qt/qt_file_dialog.h"
#include "platform/ui/qt/qt_message_box.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (isCommandLineCommand(argc, argv))
        return runCommandLine(argc, argv);
    if (!guiPlatformAvailable()) {
        std::fprintf(stderr, "lackora: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                             "run it under a virtual one: xvfb-run -a lackora [MODEL]\n");
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Lackora");
    QApplication::setWindowIcon(ProgramIcon());
    const auto germanTexts = ui::installGermanQtTexts();
    ui::installQtMessageBox();
    ui::installQtFileDialog();
    CAppWinApp app;
    if (!app.InitInstance(QApplication::arguments()))
        return 1;
    return QApplication::exec();
}

#include "installer/command_line.h"
#include "installer/installer_app.h"
#include "installer/model_directory.h"
#include "platform/ui/qt/display_check.h"
#include "platform/ui/qt/german_qt_texts.h"
#include "platform/ui/qt/qt_message_box.h"
#include "platform/ui/qt/qt_options.h"
#include "project_version.h"

#include <QApplication>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "ruvinda";
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const std::optional<DialogCall> dialog = ReadDialogCall(arguments);
    if (!dialog)
        return RunCommandLine(arguments);
    // Qt would abort without one; a script that calls the dialog by mistake gets an answer instead.
    if (!ui::guiPlatformAvailable()) {
        std::fprintf(stderr, "ruvinda: keine Anzeige (weder DISPLAY noch WAYLAND_DISPLAY gesetzt); mit einer "
                             "virtuellen starten: xvfb-run -a ruvinda [MODELLORDNER]\n");
        return 1;
    }
    // Qt sees its own options only: a folder after "--" may look like one of them.
    ui::QtArguments qtArguments(program, dialog->qtOptions);
    QApplication app(qtArguments.count(), qtArguments.values());
    QApplication::setApplicationName("Ruvinda");
    QApplication::setApplicationVersion(projectVersion);
    const auto germanTexts = ui::installGermanQtTexts();
    ui::installQtMessageBox();
    CInstallerApp installer(FindModelDirectory(dialog->modelDirectory));
    installer.InitInstance();
    return 0;
}

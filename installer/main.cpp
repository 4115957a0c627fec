#include "installer/command_line.h"
#include "installer/installer_app.h"
#include "installer/model_directory.h"
#include "platform/ui/qt/qt_message_box.h"

#include <QApplication>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (WantsCommandLine(arguments))
        return RunCommandLine(arguments);
    QApplication app(argc, argv);
    ui::installQtMessageBox();
    const std::optional<std::string> folder =
        arguments.empty() ? std::nullopt : std::optional<std::string>(arguments[0]);
    CInstallerApp installer(FindModelDirectory(folder));
    installer.InitInstance();
    return 0;
}

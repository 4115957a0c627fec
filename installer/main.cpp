#include "installer/command_line.h"
#include "installer/installer_app.h"
#include "installer/model_directory.h"
#include "platform/ui/qt/german_qt_texts.h"
#include "platform/ui/qt/qt_message_box.h"

#include <QApplication>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (WantsCommandLine(arguments))
        return RunCommandLine(arguments);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ruvinda");
    QApplication::setApplicationVersion("1.0.0.1");
    const auto germanTexts = ui::installGermanQtTexts();
    ui::installQtMessageBox();
    const QStringList left = QApplication::arguments(); // Qt's own options taken out
    const std::optional<std::string> folder =
        left.size() < 2 ? std::nullopt : std::optional<std::string>(left[1].toStdString());
    CInstallerApp installer(FindModelDirectory(folder));
    installer.InitInstance();
    return 0;
}

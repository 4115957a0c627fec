/*
 * Starts the demo: the window is shown before start() creates the device on it.
 */
#include "demo/cube_demo_window.h"
#include "platform/ui/qt/qt_message_box.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ui::installQtMessageBox();
    CubeDemoWindow window;
    window.show();
    window.start();
    return application.exec();
}

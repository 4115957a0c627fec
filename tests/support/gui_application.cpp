#include "tests/support/gui_application.h"

#include <QApplication>

QApplication& guiApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the platform plugins stay loaded until the leak check has run, so that it can
    // name (and the suppressions can match) what the system libraries keep.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

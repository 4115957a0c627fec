// The module of lackora's window and of "--render", loaded by the program when they are asked for.
#include "editor/app_win_app.h"
#include "editor/command_line.h"
#include "editor/program_icon.h"
#include "editor/render_command.h"
#include "platform/ui/qt/display_check.h"
#include "platform/ui/qt/german_qt_texts.h"
#include "platform/ui/qt/qt_file_dialog.h"
#include "platform/ui/qt/qt_message_box.h"
#include "platform/ui/qt/qt_options.h"
#include "project_version.h"

#include <QApplication>

#include <cstdio>

// extern "C" keeps the name unmangled and the visibility attribute exports it, so that dlsym finds
// it. The name and signature have to match the string and RenderEntry in graphics_part.cpp, where
// no compiler checks them.
extern "C" [[gnu::visibility("default")]] int lackoraRender(int count, char* const* arguments) {
    return runRenderCommand(std::span<char* const>(arguments, static_cast<std::size_t>(count)));
}

extern "C" [[gnu::visibility("default")]] int lackoraOpenWindow(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "lackora";
    const std::optional<WindowCall> window = readWindowCall(argc, argv);
    if (!window)
        return 2;
    // Asked before QApplication is built, because that ends the process itself when it finds no
    // display.
    if (!ui::guiPlatformAvailable()) {
        std::fprintf(stderr, "lackora: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                             "run it under a virtual one: xvfb-run -a lackora [MODEL]\n");
        return 1;
    }
    // Qt sees its own options only: a model after "--" may look like one of them.
    ui::QtArguments qtArguments(program, window->qtOptions);
    // QApplication keeps referring to the argc and argv it is given, so qtArguments is declared
    // first and outlives it.
    QApplication application(qtArguments.count(), qtArguments.values());
    QApplication::setApplicationName("Lackora");
    QApplication::setApplicationVersion(projectVersion);
    QApplication::setWindowIcon(ProgramIcon());
    const auto germanTexts = ui::installGermanQtTexts();
    ui::installQtMessageBox();
    ui::installQtFileDialog();
    // Laid out like a command line: the program first, then the model if there is one.
    QStringList start{QString::fromLocal8Bit(program)};
    if (window->model)
        start.append(QString::fromLocal8Bit(*window->model));
    // Declared after application, so it is destroyed before it.
    CAppWinApp app;
    if (!app.InitInstance(start))
        return 1;
    return QApplication::exec();
}

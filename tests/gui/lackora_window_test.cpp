#include "editor/app_form.h"
#include "editor/app_frame_wnd.h"
#include "editor/app_win_app.h"
#include "editor/resource_ids.h"
#include "tests/support/gui_application.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/screen.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <functional>

namespace {

const QString sampleBody = QString(LK_BINARY_DIR) + "/samples/Haus/Haus.body";

TEST(LackoraWindow, OpensTheSample) {
    guiApplication();
    CAppWinApp app;
    ASSERT_TRUE(app.InitInstance({"lackora", sampleBody}));
    const int frames = app.framesRendered();
    runUntil([&] { return app.framesRendered() > frames + 30; });
    screenshot("lackora_window.png");
    EXPECT_EQ(app.mainWindow()->windowTitle(), "Lackora");
}

} // namespace

// Lackora's window at a device pixel ratio of 2: the form keeps its layout in dialog units (the same
// rectangles as at ratio 1) and the preview is drawn at the screen's device pixels. The ratio is fixed
// when the application starts, so the test runs itself again in a process of its own with
// QT_SCALE_FACTOR=2, after noting the rectangles at ratio 1.
#include "editor/app_form.h"
#include "editor/app_frame_wnd.h"
#include "editor/app_win_app.h"
#include "editor/dialog_resources.h"
#include "editor/resource_ids.h"
#include "platform/d3d/gl/gl_device.h"
#include "tests/support/gui_application.h"
#include "tests/support/program_run.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string rectangles(const std::vector<QRect>& rects) {
    std::ostringstream text;
    for (const QRect& r : rects)
        text << r.x() << ' ' << r.y() << ' ' << r.width() << ' ' << r.height() << '\n';
    return text.str();
}

std::vector<QRect> formRectangles(const QWidget& form, const ui::BuiltDialog& controls) {
    std::vector<QRect> rects{QRect(QPoint(), form.size())};
    for (const QWidget* control : controls.inOrder())
        rects.push_back(control->geometry());
    return rects;
}

TEST(LackoraHighDensity, FormKeepsItsLayoutAndThePreviewDrawsAtDevicePixels) {
    const char* expectedFile = std::getenv("LK_FORM_AT_RATIO_1");
    if (!expectedFile) {
        QApplication& application = guiApplication();
        ASSERT_EQ(application.devicePixelRatio(), 1);
        QWidget form;
        const ui::BuiltDialog controls = ui::buildDialog(form, FormTemplate());
        const TempDir dir;
        std::ofstream(dir.path() / "form.txt") << rectangles(formRectangles(form, controls));
        const ProgramRun child = runInBuildFolder(
            "QT_SCALE_FACTOR=2 LK_FORM_AT_RATIO_1='" + (dir.path() / "form.txt").string() +
            "' tests/gui_tests --gtest_filter=LackoraHighDensity.* 2>&1");
        EXPECT_EQ(child.status, 0) << child.out;
        EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
        return;
    }

    QApplication& application = guiApplication();
    ASSERT_EQ(application.devicePixelRatio(), 2);
    const TempDir dir;
    fs::copy(fs::path(LK_BINARY_DIR) / "samples" / "Haus", dir.path(), fs::copy_options::recursive);
    CAppWinApp app;
    ASSERT_TRUE(app.InitInstance({"lackora", QString::fromStdString((dir.path() / "Haus.body").string())}));
    CAppForm& form = app.mainWindow()->form();
    app.mainWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.mainWindow()));
    runUntil([&] { return app.framesRendered() > 5 && !form.redrawNeeded(); });

    std::ifstream in(expectedFile);
    const std::string expected{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(rectangles(formRectangles(form, form.controls())), expected);

    // The back buffer has the preview's device pixels, and it is what lackora --render draws at that size.
    QWindow& preview = form.preview();
    ASSERT_EQ(preview.devicePixelRatio(), 2);
    const QSize devicePixels = preview.size() * 2;
    const QImage drawn = static_cast<d3d::GlDevice*>(form.device())->readBackBuffer();
    EXPECT_EQ(drawn.size(), devicePixels);
    const fs::path rendered = dir.path() / "gerendert.png";
    const ProgramRun run = runInBuildFolder(
        "bin/lackora --render '" + (dir.path() / "Haus.body").string() + "' --out '" + rendered.string() +
        "' --size " + std::to_string(devicePixels.width()) + "x" + std::to_string(devicePixels.height()) + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_RGB32),
              QImage(QString::fromStdString(rendered.string())).convertToFormat(QImage::Format_RGB32));

    // On the screen, the preview's area holds that picture pixel for pixel (as far as the screen
    // reaches: at ratio 2 the window is wider than the test's screen).
    const QImage screen = screenshot("lackora_ratio_2.png");
    const QPoint topLeft = preview.mapToGlobal(QPoint()) * 2;
    const QRect visible = QRect(topLeft, devicePixels) & screen.rect();
    ASSERT_GT(visible.width(), 200);
    ASSERT_GT(visible.height(), 200);
    EXPECT_EQ(screen.copy(visible).convertToFormat(QImage::Format_RGB32),
              drawn.copy(visible.translated(-topLeft)).convertToFormat(QImage::Format_RGB32));
}

} // namespace

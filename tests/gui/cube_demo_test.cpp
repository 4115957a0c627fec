#include "demo/cube_demo_window.h"
#include "tests/support/gui_application.h"
#include "tests/support/screen.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

void runFrames(CubeDemoWindow& window, int frames) {
    const int target = window.framesRendered() + frames;
    runUntil([&] { return window.framesRendered() >= target; });
}

bool isClearColour(QRgb pixel) {
    return qRed(pixel) < 8 && std::abs(qGreen(pixel) - 170) < 8 && qBlue(pixel) > 247;
}

// Pixels of the region that are not the clear colour.
int cubePixels(const QImage& image, const QRect& region) {
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); y += 4)
        for (int x = region.left(); x <= region.right(); x += 4)
            count += isClearColour(image.pixel(x, y)) ? 0 : 1;
    return count;
}

// One test, so that no second demo of this suite shares the display (ctest runs tests side by side);
// the window keeps to the lower right, away from centred dialogs of other tests.
TEST(CubeDemo, TurnsSwitchesToFullscreenAndBackAndSurvivesALostDevice) {
    guiApplication();
    CubeDemoWindow window;
    window.move(760, 620);
    window.show();
    ASSERT_TRUE(runUntil([&] { return window.preview().isExposed(); }));
    if (d3d::failed(window.start()))
        GTEST_SKIP() << "no OpenGL 3.3 core device";
    runFrames(window, 20);
    ASSERT_GE(window.framesRendered(), 20);

    const QRect preview(window.preview().mapToGlobal(QPoint(0, 0)), window.preview().size());
    QImage first = screenshot("cube_demo_windowed.png");
    EXPECT_TRUE(isClearColour(first.pixel(preview.topLeft() + QPoint(4, 4))));
    EXPECT_GT(cubePixels(first, preview), preview.width() * preview.height() / 16 / 10)
        << "the cube is drawn";

    const float angle = window.host().angle();
    runUntil([&] { return window.host().angle() > angle + 0.3f; });
    EXPECT_GT(window.host().angle(), angle + 0.3f) << "it turns with the frame time";
    QImage turned = screenshot("cube_demo_turned.png");
    EXPECT_NE(first.copy(preview), turned.copy(preview));

    // Alt+Enter goes fullscreen: the fullscreen window covers the screen and shows the cube scaled up.
    QKeyEvent altEnter(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
    QCoreApplication::sendEvent(&window.preview(), &altEnter);
    EXPECT_FALSE(window.host().windowed());
    ASSERT_TRUE(runUntil([&] { return window.fullscreen().isExposed() && window.fullscreen().isActive(); }));
    runFrames(window, 20);
    EXPECT_EQ(window.host().backBufferDesc().width, 640u);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window.fullscreen().geometry(), screen);
    QImage fullscreen = screenshot("cube_demo_fullscreen.png");
    EXPECT_TRUE(isClearColour(fullscreen.pixel(8, 8)));
    EXPECT_GT(cubePixels(fullscreen, screen), screen.width() * screen.height() / 16 / 10);

    // Escape returns to the window.
    QKeyEvent escape(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window.fullscreen(), &escape);
    EXPECT_TRUE(window.host().windowed());
    runUntil([&] { return !window.fullscreen().isVisible(); });
    runFrames(window, 20);
    EXPECT_FALSE(window.fullscreen().isVisible());
    EXPECT_EQ(window.host().backBufferDesc().width, 480u);
    QImage back = screenshot("cube_demo_back.png");
    EXPECT_GT(cubePixels(back, preview), preview.width() * preview.height() / 16 / 10);
    EXPECT_TRUE(isClearColour(back.pixel(preview.topLeft() + QPoint(4, 4))));

    // Another window taking the focus loses the fullscreen device: the next idle call rebuilds it windowed.
    ASSERT_EQ(window.host().switchWindowMode(), d3d::S_OK);
    ASSERT_TRUE(runUntil([&] { return window.fullscreen().isActive(); }));
    runFrames(window, 5);
    window.windowHandle()->requestActivate();
    ASSERT_TRUE(runUntil([&] { return window.host().windowed(); }));
    EXPECT_EQ(window.host().backBufferDesc().width, 480u);
    EXPECT_TRUE(window.host().ready());
    runFrames(window, 10);
    EXPECT_FALSE(window.fullscreen().isVisible());
    QImage afterLoss = screenshot("cube_demo_after_loss.png");
    EXPECT_GT(cubePixels(afterLoss, preview), preview.width() * preview.height() / 16 / 10);
}

} // namespace

// The whole road of one model: the sample model opened in the editor window, a picture chosen for
// the roof, installed, and the real installer the editor starts copies the model into a simulator
// on drive C: of a Wine prefix. The installer is a program of its own on the same screen; it is
// worked with the keyboard through xdotool.
#include "editor/app_form.h"
#include "editor/app_frame_wnd.h"
#include "editor/app_win_app.h"
#include "editor/resource_ids.h"
#include "platform/d3d/gl/gl_device.h"
#include "tests/support/gui_application.h"
#include "tests/support/installer_world.h"
#include "tests/support/picture_files.h"
#include "tests/support/program_run.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The visible installer windows (the dialog and its message box), one X window id a line.
std::string installerWindows() {
    return runInBuildFolder("xdotool search --onlyvisible --name '^Ruvinda$' 2>/dev/null").out;
}

// Gives the installer's dialog the keyboard and presses Enter there.
void pressEnterInInstallerDialog() {
    const std::string windows = installerWindows();
    ASSERT_FALSE(windows.empty());
    const std::string dialog = windows.substr(0, windows.find('\n'));
    ASSERT_EQ(runInBuildFolder("xdotool windowfocus --sync " + dialog + " key Return").status, 0);
}

// Enter where the keyboard is: in the message box the installer opened in front of its dialog.
void pressEnter() {
    ASSERT_EQ(runInBuildFolder("xdotool key Return").status, 0);
}

bool hasPixelNear(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 12 && std::abs(qGreen(p) - qGreen(colour)) < 12 &&
                std::abs(qBlue(p) - qBlue(colour)) < 12)
                return true;
        }
    return false;
}

// The editor finds its installer beside itself or on PATH: here the build's bin folder.
class BuildBinOnPath {
public:
    BuildBinOnPath() : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        setenv("PATH", (std::string(LK_BINARY_DIR) + "/bin:" + saved_).c_str(), 1);
    }
    ~BuildBinOnPath() { setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

TEST(LackoraToSimulator, TheChosenPictureReachesTheSimulatorThroughTheStartedInstaller) {
    guiApplication();
    InstallerWorld world;
    world.registerSimulator();
    world.writeSimulator("Resourcen/Parallels/Texturen.txt", "L{ Textur{ id(1) } }");
    fs::copy(fs::path(LK_BINARY_DIR) / "samples" / "Haus", world.model(), fs::copy_options::recursive);
    const std::string originalRoof = readNative(world.model() / "1002.dds");
    const TempDir pictures;
    const fs::path blue =
        pictures.write("blau.png", picture_files::pngRgba(picture_files::solid(128, 128, 0, 0, 255)));
    const BuildBinOnPath installerOnPath;
    ScriptedMessages messages;

    CAppWinApp app;
    ASSERT_TRUE(app.InitInstance({"lackora", QString::fromStdString((world.model() / "Haus.body").string())}));
    CAppForm& form = app.mainWindow()->form();
    app.mainWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.mainWindow()));
    ASSERT_EQ(form.controls().get<QComboBox>(IDC_TEXTURE_COMBO)->currentText(), "Dach");

    runUntil([&] { return app.framesRendered() >= 5 && !form.redrawNeeded(); });
    const QImage originalPreview = static_cast<d3d::GlDevice*>(form.device())->readBackBuffer();
    const ScriptedFileDialogs dialogs({blue.string()});
    QTest::mouseClick(form.controls().get<QAbstractButton>(IDC_CHOOSE_PICTURE), Qt::LeftButton);
    const int frames = app.framesRendered();
    runUntil([&] { return app.framesRendered() >= frames + 2 && !form.redrawNeeded(); });
    screenshot("road_1_picture_chosen.png");
    const QImage preview = static_cast<d3d::GlDevice*>(form.device())->readBackBuffer();
    EXPECT_FALSE(hasPixelNear(originalPreview, qRgb(0, 0, 255)));
    EXPECT_TRUE(hasPixelNear(preview, qRgb(0, 0, 255))) << "the roof shows the picture";

    QTest::mouseClick(form.controls().get<QAbstractButton>(IDC_INSTALL), Qt::LeftButton);
    EXPECT_TRUE(messages.texts().empty());
    const std::string convertedRoof = readNative(world.model() / "1002.dds");
    EXPECT_NE(convertedRoof, originalRoof);
    EXPECT_EQ(readNative(world.model() / "Backup" / "1002.dds"), originalRoof);

    // The installer's dialog opens in the model directory; Enter presses its default button.
    ASSERT_TRUE(runUntil([] { return !installerWindows().empty(); }, 20000)) << "no installer window";
    QTest::qWait(300);
    screenshot("road_2_installer.png");
    pressEnterInInstallerDialog();
    const fs::path installedRoof = world.simulator() / "Texturen" / "1002.dds";
    ASSERT_TRUE(runUntil([&] { return fs::exists(installedRoof); }, 20000));
    QTest::qWait(300);
    screenshot("road_3_installed.png");
    pressEnter(); // the success message; the installer then ends
    EXPECT_TRUE(runUntil([] { return installerWindows().empty(); }, 20000));

    EXPECT_EQ(readNative(installedRoof), convertedRoof);
    EXPECT_EQ(world.readSimulator("Modelle/Gebaeude/Haus/Dach.mod2"), readNative(world.model() / "Dach.mod2"));
    const std::string list = world.readSimulator("Resourcen/Parallels/Texturen.txt");
    EXPECT_NE(list.find("id(1)"), std::string::npos) << list;
    EXPECT_NE(list.find("id(1002)\tname(1002)"), std::string::npos) << list;
}

} // namespace

#include "editor/app_form.h"
#include "editor/app_frame_wnd.h"
#include "editor/app_win_app.h"
#include "editor/compressed_picture.h"
#include "editor/resource_ids.h"
#include "editor/texture_conversion.h"
#include "platform/d3d/gl/gl_device.h"
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/texture_creation.h"
#include "platform/win/native_path.h"
#include "tests/support/gui_application.h"
#include "tests/support/picture_files.h"
#include "tests/support/program_run.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QWindow>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The sample model copied into a folder of its own, opened in the editor window.
class LackoraPreview : public testing::Test {
protected:
    void SetUp() override {
        guiApplication();
        fs::copy(fs::path(LK_BINARY_DIR) / "samples" / "Haus", dir.path(), fs::copy_options::recursive);
        ASSERT_TRUE(app.InitInstance({"lackora", QString::fromStdString((dir.path() / "Haus.body").string())}));
        form = &app.mainWindow()->form();
        app.mainWindow()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.mainWindow()));
        waitForFrames(5);
    }
    void TearDown() override { fs::current_path(LK_BINARY_DIR); }

    void waitForFrames(int count) {
        const int frames = app.framesRendered();
        runUntil([&] { return app.framesRendered() >= frames + count && !form->redrawNeeded(); });
    }
    // The last drawn preview, as the device holds it.
    QImage preview() { return static_cast<d3d::GlDevice*>(form->device())->readBackBuffer(); }
    // Share of pixels close to a colour.
    double share(const QImage& image, QRgb colour) {
        int hits = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                hits += std::abs(qRed(p) - qRed(colour)) < 12 && std::abs(qGreen(p) - qGreen(colour)) < 12 &&
                        std::abs(qBlue(p) - qBlue(colour)) < 12;
            }
        return static_cast<double>(hits) / (image.width() * image.height());
    }
    void drag(Qt::MouseButton button, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(form, button, modifiers, from);
        QMouseEvent move(QEvent::MouseMove, to, form->mapToGlobal(to), Qt::NoButton, button, modifiers);
        QApplication::sendEvent(form, &move);
        QTest::mouseRelease(form, button, modifiers, to);
    }
    template <class T> T* control(int id) { return form->controls().get<T>(id); }
    // Clicks a menu's title in the menu bar, then the item in the menu that opens.
    void clickMenuItem(const QString& menuTitle, const QString& itemText) {
        QMenuBar* bar = app.mainWindow()->menuBar();
        for (QAction* title : bar->actions())
            if (title->text() == menuTitle) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
                QMenu* menu = title->menu();
                ASSERT_TRUE(runUntil([menu] { return menu->isVisible(); }, 2000));
                QTest::qWait(200); // painted, for the screenshot
                screenshot("lackora_menu.png");
                for (QAction* item : menu->actions())
                    if (item->text() == itemText) {
                        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
                        return;
                    }
                FAIL() << "no item " << itemText.toStdString();
            }
        FAIL() << "no menu " << menuTitle.toStdString();
    }

    TempDir dir;
    CAppWinApp app;
    CAppForm* form = nullptr;
};

TEST_F(LackoraPreview, ArrowKeysTurnTheModelOnlyWithTheFocusInTheHintField) {
    const QImage before = preview();
    const ViewPose start = form->scene().viewPose;
    auto* hint = control<QLineEdit>(IDC_HINT);
    hint->setFocus();
    runUntil([&] { return hint->hasFocus(); }, 2000);
    QTest::keyPress(hint, Qt::Key_Left);
    QTest::qWait(500);
    QTest::keyRelease(hint, Qt::Key_Left);
    const float turned = start.rotationY - form->scene().viewPose.rotationY;
    EXPECT_GT(turned, 0.3f);
    EXPECT_LT(turned, 0.9f);
    waitForFrames(2);
    screenshot("lackora_turned.png");
    EXPECT_NE(preview(), before);

    // Both keys of a pair cancel; with the focus in the texture list nothing turns.
    const ViewPose held = form->scene().viewPose;
    QTest::keyPress(hint, Qt::Key_Left);
    QTest::keyPress(hint, Qt::Key_Right);
    QTest::qWait(200);
    QTest::keyRelease(hint, Qt::Key_Left);
    QTest::keyRelease(hint, Qt::Key_Right);
    EXPECT_FLOAT_EQ(form->scene().viewPose.rotationY, held.rotationY);
    auto* combo = control<QComboBox>(IDC_TEXTURE_COMBO);
    combo->setEnabled(true);
    combo->setFocus();
    runUntil([&] { return combo->hasFocus(); }, 2000);
    QTest::keyPress(combo, Qt::Key_Up);
    QTest::qWait(200);
    QTest::keyRelease(combo, Qt::Key_Up);
    EXPECT_FLOAT_EQ(form->scene().viewPose.rotationX, held.rotationX);
}

TEST_F(LackoraPreview, DraggingPansMovesAndTurnsWithCtrlAndShift) {
    const QPoint from(300, 200);
    const ViewPose start = form->scene().viewPose;
    // dx and dy count from the new position back to the last one.
    drag(Qt::LeftButton, from, from + QPoint(-20, 10));
    EXPECT_FLOAT_EQ(form->scene().viewPose.x, start.x - 2);
    EXPECT_FLOAT_EQ(form->scene().viewPose.y, start.y - 1);
    drag(Qt::RightButton, from, from + QPoint(0, -10), Qt::ControlModifier);
    EXPECT_FLOAT_EQ(form->scene().viewPose.z, start.z - 0.4f);
    drag(Qt::LeftButton, from, from + QPoint(10, 0), Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(form->scene().viewPose.x, start.x - 2 + 5);
    waitForFrames(2);
    screenshot("lackora_dragged.png");

    QTest::mouseClick(control<QAbstractButton>(IDC_ROTATE), Qt::LeftButton);
    ASSERT_TRUE(form->rotateMode());
    const ViewPose moved = form->scene().viewPose;
    drag(Qt::LeftButton, from, from + QPoint(-40, 0));
    EXPECT_FLOAT_EQ(form->scene().viewPose.rotationY, moved.rotationY - 0.2f);
    EXPECT_FLOAT_EQ(form->scene().viewPose.x, moved.x);
    waitForFrames(2);
    screenshot("lackora_rotated.png");
}

// The roof (texture 1002, listed as Dach and selected first) gets a blue picture and loses it again.
TEST_F(LackoraPreview, ChooseAndResetAPicture) {
    ScriptedMessages messages;
    const fs::path blue = dir.write("Bilder/blau.png", picture_files::pngRgba(picture_files::solid(256, 128, 0, 0, 255)));
    const fs::path large = dir.write("Bilder/gross.png", picture_files::pngRgba(picture_files::solid(2048, 16, 0, 0, 255)));
    const fs::path odd = dir.write("Bilder/schief.png", picture_files::pngRgba(picture_files::solid(300, 256, 0, 0, 255)));
    const fs::path broken = dir.write("Bilder/kaputt.png", "kein Bild");
    // Refused pictures and a cancelled dialog follow the first choice.
    ScriptedFileDialogs dialogs({blue.string(), large.string(), odd.string(), broken.string(), std::nullopt});
    std::vector<bool> flagWhileOpen;
    dialogs.onEachDialog([&](const ui::FileDialogRequest&) { flagWhileOpen.push_back(form->fileDialogOpen()); });
    ASSERT_EQ(control<QComboBox>(IDC_TEXTURE_COMBO)->currentText(), "Dach");
    EXPECT_LT(share(preview(), qRgb(0, 0, 255)), 0.01);

    QTest::mouseClick(control<QAbstractButton>(IDC_CHOOSE_PICTURE), Qt::LeftButton);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].defaultExtension, "bmp");
    EXPECT_EQ(dialogs.asked()[0].filter, "Alle unterstützen Grafikdateien|*.bmp;*.png;*.jpg;*.tga|");
    EXPECT_TRUE(flagWhileOpen[0]);
    EXPECT_FALSE(form->fileDialogOpen());
    EXPECT_EQ(control<QLineEdit>(IDC_PICTURE_NAME)->text(), "blau.png");
    waitForFrames(2);
    screenshot("lackora_picture.png");
    EXPECT_GT(share(preview(), qRgb(0, 0, 255)), 0.03);

    // Refused pictures and a cancelled dialog change nothing (Dach's limit is 1024).
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(control<QAbstractButton>(IDC_CHOOSE_PICTURE), Qt::LeftButton);
    EXPECT_EQ(dialogs.asked().back().initialName, blue.string());
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Die Texturdatei hat falsche Abmessungen!",
                                                          "Die Texturdatei hat falsche Abmessungen!",
                                                          "Falsche Texturdatei!"}));
    for (const ui::MessageRequest& request : messages.asked())
        EXPECT_EQ(request.caption, "Lackora");
    EXPECT_EQ(control<QLineEdit>(IDC_PICTURE_NAME)->text(), "blau.png");

    QTest::mouseClick(control<QAbstractButton>(IDC_RESET_PICTURE), Qt::LeftButton);
    EXPECT_EQ(control<QLineEdit>(IDC_PICTURE_NAME)->text(), "");
    waitForFrames(2);
    EXPECT_LT(share(preview(), qRgb(0, 0, 255)), 0.01);
}

// The find-texture button leaves the selected texture out: the roof shows its vertex colours.
TEST_F(LackoraPreview, FindTextureShowsTheSelectedTextureInItsColours) {
    const QImage textured = preview();
    QTest::mouseClick(control<QAbstractButton>(IDC_FIND_TEXTURE), Qt::LeftButton);
    ASSERT_TRUE(form->findTexture());
    waitForFrames(2);
    screenshot("lackora_find_texture.png");
    EXPECT_NE(preview(), textured);
    QTest::mouseClick(control<QAbstractButton>(IDC_FIND_TEXTURE), Qt::LeftButton);
    waitForFrames(2);
    EXPECT_EQ(preview(), textured);
}

// A stand-in installer on PATH notes where and how it was started.
class InstallerOnPath {
public:
    InstallerOnPath() {
        const fs::path program = bin.write("Ruvinda", "#!/bin/sh\nprintf '%s|%s' \"$PWD\" \"$#\" > \"$LK_INSTALLER_NOTE\"\n");
        fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
        savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (bin.path().string() + ":" + savedPath_).c_str(), 1);
        setenv("LK_INSTALLER_NOTE", (bin.path() / "note").c_str(), 1);
    }
    ~InstallerOnPath() { setenv("PATH", savedPath_.c_str(), 1); }
    // What the installer noted, once it has run; empty when it did not start within a second.
    std::string note() {
        runUntil([&] { return fs::exists(bin.path() / "note") && !readWhole(bin.path() / "note").empty(); }, 1000);
        return fs::exists(bin.path() / "note") ? readWhole(bin.path() / "note") : "";
    }
    void forget() { fs::remove(bin.path() / "note"); }

    TempDir bin;

private:
    std::string savedPath_;
};

TEST_F(LackoraPreview, InstallBacksUpOnceConvertsAndStartsTheInstallerInTheModelDirectory) {
    ScriptedMessages messages;
    InstallerOnPath installer;
    // A model can carry an installer of its own: it is never the one started.
    const fs::path carried = dir.write("Ruvinda.exe", "#!/bin/sh\ntouch vom-modell\n");
    fs::permissions(carried, fs::perms::owner_exec, fs::perm_options::add);
    const std::string original = readWhole(dir.path() / "1002.dds");
    const fs::path picture = dir.write("Bilder/blau.png", picture_files::pngRgba(picture_files::solid(64, 64, 0, 0, 255)));
    const ScriptedFileDialogs dialogs({picture.string()});
    QTest::mouseClick(control<QAbstractButton>(IDC_CHOOSE_PICTURE), Qt::LeftButton);

    QTest::mouseClick(control<QAbstractButton>(IDC_INSTALL), Qt::LeftButton);
    EXPECT_EQ(installer.note(), dir.path().string() + "|0");
    EXPECT_FALSE(fs::exists(dir.path() / "vom-modell"));
    EXPECT_TRUE(messages.texts().empty());
    const std::string installed = readWhole(dir.path() / "1002.dds");
    EXPECT_NE(installed, original);
    EXPECT_EQ(readWhole(dir.path() / "Backup" / "1002.dds"), original);

    // The second install keeps the first backup.
    installer.forget();
    QTest::mouseClick(control<QAbstractButton>(IDC_INSTALL), Qt::LeftButton);
    EXPECT_EQ(installer.note(), dir.path().string() + "|0");
    EXPECT_EQ(readWhole(dir.path() / "Backup" / "1002.dds"), original);

    // A picture that cannot be read any more: one message, the DDS file stays, no installer.
    installer.forget();
    fs::resize_file(picture, 10);
    QTest::mouseClick(control<QAbstractButton>(IDC_INSTALL), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"textur 1002 konnte nicht installiert werden!"});
    EXPECT_EQ(readWhole(dir.path() / "1002.dds"), installed);
    EXPECT_EQ(installer.note(), "");
}

} // namespace

// "Vorschau speichern..." from the menu writes the picture that lackora --render draws
// of the same model and view; an unwritable target is reported and leaves nothing behind.
TEST_F(LackoraPreview, SavedPreviewIsThePictureRenderDraws) {
    ScriptedMessages messages;
    const fs::path saved = dir.path() / "vorschau.png";
    const fs::path unwritable = dir.path() / "fehlt" / "vorschau.png";
    ScriptedFileDialogs dialogs({saved.string(), unwritable.string(), std::nullopt});
    std::vector<bool> flagWhileOpen;
    dialogs.onEachDialog([&](const ui::FileDialogRequest&) { flagWhileOpen.push_back(form->fileDialogOpen()); });
    const auto saveFromMenu = [this] { clickMenuItem("&Datei", "Vorschau &speichern..."); };
    saveFromMenu();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_TRUE(dialogs.asked()[0].save);
    EXPECT_EQ(dialogs.asked()[0].defaultExtension, "png");
    EXPECT_EQ(dialogs.asked()[0].filter, "PNG-Bilder (*.png)|*.png|");
    EXPECT_TRUE(flagWhileOpen[0]);
    EXPECT_FALSE(form->fileDialogOpen());
    const QImage picture(QString::fromStdString(saved.string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), form->preview().size() * form->preview().devicePixelRatio());

    const fs::path rendered = dir.path() / "gerendert.png";
    const ProgramRun run = runInBuildFolder("bin/lackora --render '" + (dir.path() / "Haus.body").string() +
                                            "' --out '" + rendered.string() + "' 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32),
              QImage(QString::fromStdString(rendered.string())).convertToFormat(QImage::Format_RGB32));

    saveFromMenu();
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Die Vorschau konnte nicht gespeichert werden!"});
    EXPECT_FALSE(fs::exists(unwritable.parent_path()));
    saveFromMenu(); // cancelled: nothing asked, nothing written
    EXPECT_EQ(messages.texts().size(), 1u);
    EXPECT_EQ(dialogs.asked().size(), 3u);
}

// Files dragged over the window and dropped, as the window system delivers them: model files open
// wherever they land, pictures dropped on the form go through the checks of "Auswählen".
TEST_F(LackoraPreview, DroppedFilesOpenModelsAndChoosePictures) {
    ScriptedMessages messages;
    const fs::path blue = dir.write("Bilder/blau.png", picture_files::pngRgba(picture_files::solid(256, 128, 0, 0, 255)));
    const fs::path odd = dir.write("Bilder/schief.png", picture_files::pngRgba(picture_files::solid(300, 256, 0, 0, 255)));
    const fs::path broken = dir.write("Bilder/kaputt.png", "kein Bild");
    const fs::path chimney = dir.path() / "Kamin.MOD2";
    fs::rename(dir.path() / "Kamin.mod2", chimney);
    CAppFrameWnd* frame = app.mainWindow();
    const auto at = [frame](QWidget* widget) { return widget->mapTo(frame, widget->rect().center()); };
    const QPoint onPictureField = at(control<QLineEdit>(IDC_PICTURE_NAME));
    const QPoint onPreview = at(form->controls().control(IDC_PREVIEW));
    const QPoint onMenuBar = at(frame->menuBar());
    const auto url = [](const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); };

    // Sends enter, move and drop (or leave, when refused) to the window; true when it was taken.
    const auto drop = [frame](QPoint point, const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        QWindow* window = frame->windowHandle();
        QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(window, &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(window, &move);
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(window, &leave);
            return false;
        }
        QDropEvent dropped(point, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(window, &dropped);
        return dropped.isAccepted();
    };

    struct Case {
        const char* what;
        QPoint point;
        QList<QUrl> urls;
        bool taken;
        const char* pictureName;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"picture on the menu bar", onMenuBar, {url(blue)}, false, "1002.dds", {}},
        {"two pictures", onPictureField, {url(blue), url(odd)}, false, "1002.dds", {}},
        {"a folder", onPictureField, {url(dir.path() / "Bilder")}, false, "1002.dds", {}},
        {"a web address", onPreview, {QUrl("http://127.0.0.1/blau.png")}, false, "1002.dds", {}},
        {"picture of wrong sides", onPreview, {url(odd)}, true, "1002.dds", {"Die Texturdatei hat falsche Abmessungen!"}},
        {"no picture", onPictureField, {url(broken)}, true, "1002.dds", {"Falsche Texturdatei!"}},
        {"picture on the field", onPictureField, {url(blue)}, true, "blau.png", {}},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drop(c.point, c.urls), c.taken);
        EXPECT_EQ(control<QLineEdit>(IDC_PICTURE_NAME)->text().toStdString(), c.pictureName);
        const std::vector<std::string> texts = messages.texts();
        EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(seen), texts.end()), c.messages);
        seen = texts.size();
    }
    waitForFrames(2);
    screenshot("lackora_dropped_picture.png");
    EXPECT_GT(share(preview(), qRgb(0, 0, 255)), 0.03);

    // A mesh file opens as the model, dropped on the menu bar as well; so does the body file again.
    EXPECT_TRUE(drop(onMenuBar, {url(chimney)}));
    EXPECT_EQ(frame->windowTitle(), "Lackora: Kamin");
    EXPECT_EQ(control<QComboBox>(IDC_TEXTURE_COMBO)->count(), 0);
    EXPECT_TRUE(drop(onPreview, {url(dir.path() / "Haus.body")}));
    EXPECT_EQ(frame->windowTitle(), "Lackora: Haus");
    EXPECT_EQ(control<QComboBox>(IDC_TEXTURE_COMBO)->currentText(), "Dach");
    EXPECT_EQ(control<QLineEdit>(IDC_PICTURE_NAME)->text(), "1002.dds");
    EXPECT_EQ(messages.texts().size(), seen);
}

// The roof's picture changes on disk as painting programs save it; the preview follows by itself.
TEST_F(LackoraPreview, PreviewFollowsItsFilesOnDisk) {
    const auto bmp = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return picture_files::bmp24(picture_files::solid(256, 128, r, g, b));
    };
    const fs::path picture = dir.write("Bilder/dach.bmp", bmp(0, 0, 255));
    const ScriptedFileDialogs dialogs({picture.string()});
    QTest::mouseClick(control<QAbstractButton>(IDC_CHOOSE_PICTURE), Qt::LeftButton);
    const auto shows = [this](QRgb colour) {
        return runUntil([&] { return !form->redrawNeeded() && share(preview(), colour) > 0.03; }, 5000);
    };
    ASSERT_TRUE(shows(qRgb(0, 0, 255)));
    const auto writeAll = [](const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };

    // A plain write, then a write beside it renamed over it.
    writeAll(picture, bmp(255, 0, 0));
    EXPECT_TRUE(shows(qRgb(255, 0, 0)));
    writeAll(dir.path() / "Bilder/dach.bmp~", bmp(0, 255, 0));
    fs::rename(dir.path() / "Bilder/dach.bmp~", picture);
    EXPECT_TRUE(shows(qRgb(0, 255, 0)));
    screenshot("lackora_reloaded.png");

    // Half a picture is not shown; the rest of it is. A PNG file's chunks tell, a BMP is decoded.
    const std::string orange = picture_files::pngRgba(picture_files::solid(256, 128, 255, 128, 0));
    writeAll(picture, orange.substr(0, orange.size() / 2));
    QTest::qWait(400);
    EXPECT_GT(share(preview(), qRgb(0, 255, 0)), 0.03);
    writeAll(picture, orange);
    EXPECT_TRUE(shows(qRgb(255, 128, 0)));
    const std::string yellow = bmp(255, 255, 0);
    writeAll(picture, yellow.substr(0, yellow.size() / 2));
    QTest::qWait(400);
    EXPECT_GT(share(preview(), qRgb(255, 128, 0)), 0.03);
    writeAll(picture, yellow);
    EXPECT_TRUE(shows(qRgb(255, 255, 0)));

    // The picture's bytes change behind the watcher's back (same size, old time); then another file in
    // its folder is written. Only a rebuild would show the hidden change: none comes.
    const auto time = fs::last_write_time(picture);
    writeAll(picture, bmp(255, 0, 255));
    fs::last_write_time(picture, time);
    dir.write("Bilder/notiz.txt", "anderes");
    QTest::qWait(400);
    EXPECT_GT(share(preview(), qRgb(255, 255, 0)), 0.03);

    // A DDS file the preview shows is watched too: the walls' texture, written by a conversion.
    TextureEntry walls;
    walls.id = 1001;
    walls.file = win::fromNative(dir.write("Bilder/tuerkis.png", picture_files::pngRgba(picture_files::solid(8, 8, 0, 255, 255))).string());
    ASSERT_TRUE(convertTexture(walls, nullptr, win::fromNative(dir.path().string()), "DXT1"));
    EXPECT_TRUE(shows(qRgb(0, 255, 255)));
    EXPECT_GT(share(preview(), qRgb(255, 0, 255)), 0.03); // the rebuild read the roof's hidden change

    // "Automatisch aktualisieren" off holds changes back until it is on again.
    clickMenuItem("&Ansicht", "Automatisch aktualisieren");
    EXPECT_FALSE(form->watcher().enabled());
    writeAll(picture, bmp(255, 255, 255));
    QTest::qWait(400);
    EXPECT_GT(share(preview(), qRgb(255, 0, 255)), 0.03);
    clickMenuItem("&Ansicht", "Automatisch aktualisieren");
    EXPECT_TRUE(form->watcher().enabled());
    EXPECT_TRUE(shows(qRgb(255, 255, 255)));
}

// "Komprimiert anzeigen": the roof's chosen picture appears as the install would write it (DXT3 for
// the roof), once converted off the user-interface thread; a status line below the form names the
// format and the distance from the picture. The form itself keeps every rectangle.
TEST_F(LackoraPreview, CompressedViewShowsChosenPicturesAsInstalled) {
    const fs::path painted = dir.write("Bilder/muster.png", picture_files::pngRgba(picture_files::pattern(256, 128, false)));
    const ScriptedFileDialogs dialogs({painted.string()});
    QTest::mouseClick(control<QAbstractButton>(IDC_CHOOSE_PICTURE), Qt::LeftButton);
    waitForFrames(2);
    const QImage plain = preview();
    const auto formats = [this] {
        std::set<d3d::Format> shown;
        for (const auto& mesh : form->scene().previewMeshes)
            for (const PreviewBatch& batch : mesh->batches())
                if (batch.texture)
                    shown.insert(batch.texture->format());
        return shown;
    };
    ASSERT_FALSE(formats().contains(d3d::D3DFMT_DXT3)); // the roof's DDS file is DXT3, its picture is not
    const auto geometries = [this] {
        std::vector<QRect> rects{form->geometry()};
        for (const QWidget* child : form->findChildren<QWidget*>())
            rects.push_back(child->geometry());
        return rects;
    };
    const std::vector<QRect> layout = geometries();
    const int frameHeight = app.mainWindow()->height();

    clickMenuItem("&Ansicht", "Komprimiert anzeigen");
    ASSERT_TRUE(form->compressedView());
    // Until its conversion is done the roof shows the picture as painted.
    EXPECT_FALSE(formats().contains(d3d::D3DFMT_DXT3));
    QStatusBar* statusLine = app.mainWindow()->statusBar();
    auto* statusText = statusLine->findChild<QLabel*>();
    ASSERT_NE(statusText, nullptr);
    EXPECT_EQ(statusText->text(), "Textur 1002: DXT3, wird umgewandelt ...");
    ASSERT_TRUE(runUntil([&] { return !form->conversionsPending() && formats().contains(d3d::D3DFMT_DXT3); }));
    waitForFrames(2);
    screenshot("lackora_compressed.png");
    const QImage compressed = preview();
    EXPECT_NE(compressed, plain);

    TextureEntry roof;
    roof.id = 1002;
    roof.file = win::fromNative(painted.string());
    char expected[64];
    std::snprintf(expected, sizeof expected, "Textur 1002: DXT3, %.1f dB", compressPicture(roof, d3d::D3DFMT_DXT3).psnr);
    EXPECT_EQ(statusText->text().toStdString(), expected);
    EXPECT_TRUE(statusLine->isVisible());
    EXPECT_EQ(geometries(), layout);
    EXPECT_GE(statusLine->geometry().top(), form->geometry().bottom());
    EXPECT_GT(app.mainWindow()->height(), frameHeight);

    const fs::path rendered = dir.path() / "komprimiert.png";
    const ProgramRun run = runInBuildFolder("bin/lackora --render '" + (dir.path() / "Haus.body").string() +
                                            "' --out '" + rendered.string() + "' --compressed --picture 1002='" +
                                            painted.string() + "' 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(compressed.convertToFormat(QImage::Format_RGB32),
              QImage(QString::fromStdString(rendered.string())).convertToFormat(QImage::Format_RGB32));

    // The walls' install script names their DDS file as the picture: converted into its own format, it
    // stays as it is. Reset, the texture shows its DDS file, whose format is named.
    auto* combo = control<QComboBox>(IDC_TEXTURE_COMBO);
    combo->setCurrentIndex(combo->findText("Wand"));
    emit combo->activated(combo->currentIndex());
    ASSERT_TRUE(runUntil([&] { return !form->conversionsPending(); }));
    EXPECT_EQ(statusText->text(), "Textur 1001: DXT1, verlustfrei");
    QTest::mouseClick(control<QAbstractButton>(IDC_RESET_PICTURE), Qt::LeftButton);
    EXPECT_EQ(statusText->text(), "Textur 1001: DXT1, DDS-Datei");

    clickMenuItem("&Ansicht", "Komprimiert anzeigen");
    EXPECT_FALSE(form->compressedView());
    EXPECT_FALSE(statusLine->isVisible());
    EXPECT_FALSE(formats().contains(d3d::D3DFMT_DXT3));
    runUntil([&] { return app.mainWindow()->height() == frameHeight; }, 2000);
    EXPECT_EQ(app.mainWindow()->height(), frameHeight);
    EXPECT_EQ(geometries(), layout);
}

// A picture saved anew and shown again in the compressed view: the rebuild shows it as painted at
// once, and its conversion, started only after that, replaces it with the install's texels of the
// new picture and their distance from it.
TEST_F(LackoraPreview, CompressedViewShowsASavedPictureAsPaintedUntilItsConversionIsDone) {
    const d3dx::Image first = picture_files::pattern(256, 256, false);
    d3dx::Image second = first;
    for (std::size_t i = 0; i < second.rgba.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            second.rgba[i + c] = static_cast<std::uint8_t>(255 - second.rgba[i + c]);
    const fs::path painted = dir.write("Bilder/muster.png", picture_files::pngRgba(first));
    const ScriptedFileDialogs dialogs({painted.string()});
    QTest::mouseClick(control<QAbstractButton>(IDC_CHOOSE_PICTURE), Qt::LeftButton);
    clickMenuItem("&Ansicht", "Automatisch aktualisieren"); // the rebuild comes from the button alone
    clickMenuItem("&Ansicht", "Komprimiert anzeigen");
    ASSERT_TRUE(runUntil([&] { return !form->conversionsPending(); }));

    TextureEntry roof;
    roof.id = 1002;
    roof.file = win::fromNative(painted.string());
    dir.write("Bilder/muster.png", picture_files::pngRgba(second));
    d3d::Texture* decoded = nullptr;
    ASSERT_TRUE(d3d::succeeded(d3dx::createTextureFromFile(nullptr, *roof.file, &decoded)));
    const HeldTexture asPainted(decoded);
    const CompressedPicture converted = compressPicture(roof, d3d::D3DFMT_DXT3);
    const std::optional<d3dx::DdsFile> dds = d3dx::readDds(converted.dds);
    ASSERT_TRUE(dds);
    const auto roofShows = [this](d3d::Format format, std::span<const std::uint8_t> top) {
        for (const auto& mesh : form->scene().previewMeshes)
            for (const PreviewBatch& batch : mesh->batches())
                if (batch.texture && batch.texture->format() == format && std::ranges::equal(batch.texture->levelBytes(0), top))
                    return true;
        return false;
    };

    QTest::mouseClick(control<QAbstractButton>(IDC_REFRESH), Qt::LeftButton);
    EXPECT_TRUE(roofShows(asPainted->format(), asPainted->levelBytes(0)));
    EXPECT_TRUE(form->conversionsPending());
    auto* statusText = app.mainWindow()->statusBar()->findChild<QLabel*>();
    ASSERT_NE(statusText, nullptr);
    EXPECT_EQ(statusText->text(), "Textur 1002: DXT3, wird umgewandelt ...");
    ASSERT_TRUE(runUntil([&] { return !form->conversionsPending() && roofShows(d3d::D3DFMT_DXT3, dds->levels[0]); }));
    char expected[64];
    std::snprintf(expected, sizeof expected, "Textur 1002: DXT3, %.1f dB", converted.psnr);
    EXPECT_EQ(statusText->text().toStdString(), expected);
    waitForFrames(2);
    screenshot("lackora_compressed_saved_again.png");
}

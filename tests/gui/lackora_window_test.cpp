/*
 * Drives the editor's main window as a user would, with menu actions, keys and mouse clicks, and
 * checks the form, the dialogs and pixels of the screen. A shared fixture owns one running
 * application. A test first calls start, which builds the application and lets some frames run,
 * and then triggers commands through the frame window. What these change is read back from the
 * form's controls and model, or from a screenshot. Rendering goes on in the event loop, so a test
 * waits for frames or conditions before it looks. Modal dialogs block the call that opens them, so
 * the code that inspects and closes them is queued beforehand.
 */
#include "editor/app_form.h"
#include "editor/app_frame_wnd.h"
#include "editor/app_win_app.h"
#include "editor/dialog_resources.h"
#include "editor/help_dlg.h"
#include "editor/render/device_dialog.h"
#include "editor/resource_ids.h"
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"
#include "tests/support/gui_application.h"
#include "tests/support/recorded_output.h"
#include "tests/support/screen.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWhatsThis>
#include <QWindow>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

const QString sampleBody = QString(LK_BINARY_DIR) + "/samples/Haus/Haus.body";

// Accepts the preview's background, red 0, green 170 and blue 255, with a margin of 7 a channel.
// Green may be 163 to 177, so (3, 165, 250) passes and (0, 162, 255) does not.
bool isClearColour(QRgb pixel) {
    return qRed(pixel) < 8 && std::abs(qGreen(pixel) - 170) < 8 && qBlue(pixel) > 247;
}

// A modal window is shown and painted a moment after it opens.
void waitUntilDrawn(QWidget& window) {
    // windowHandle() is null until Qt has made the native window, so it is tested before
    // isExposed() is asked.
    EXPECT_TRUE(runUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    // The condition never comes true, so runUntil uses up its whole limit. That gives the window
    // time to paint after it is exposed.
    runUntil([] { return false; }, 200);
}

// Owns the application and its surroundings for one test. GoogleTest builds a fresh fixture for
// each test, so the recorded messages, the model folder and the application do not carry over,
// while the working directory belongs to the process and has to be put back by hand.
class LackoraWindow : public testing::Test {
protected:
    // Qt needs its application object before the first widget is made, so this runs ahead of the
    // first test in the suite.
    static void SetUpTestSuite() { guiApplication(); }
    // Opening a model moves the process into the model's folder, so the starting directory is kept
    // here for TearDown.
    void SetUp() override { previousDirectory_ = win::currentDirectory(); }
    void TearDown() override {
        // The application goes first, while the model folder and the message recorder still exist.
        // Members are destroyed in reverse order of declaration, so without this reset model_
        // would go before app.
        app.reset();
        win::setCurrentDirectory(previousDirectory_);
    }

    // Starts the application with the arguments a user would type and returns what InitInstance
    // says. On failure app stays set without a main window, so a test can still ask it for
    // mainWindow(), but frame() and form() must not be used then.
    bool start(QStringList arguments) {
        app = std::make_unique<CAppWinApp>();
        // InitInstance takes a full argument list, in which the program's name comes before the
        // model's path.
        arguments.prepend("lackora");
        const bool started = app->InitInstance(arguments);
        // After a failed start there is no window to render, and waiting for frames would just run
        // into the time limit.
        if (started)
            runFrames(3);
        return started;
    }
    void runFrames(int frames) {
        // The target counts from the present total: with 12 frames rendered, runFrames(3) waits
        // for 15. A timeout is recorded as a failure but does not stop the test.
        const int target = app->framesRendered() + frames;
        EXPECT_TRUE(runUntil([&] { return app->framesRendered() >= target; }));
    }
    CAppFrameWnd& frame() { return *app->mainWindow(); }
    CAppForm& form() { return frame().form(); }
    template <class T> T* control(int id) { return form().controls().get<T>(id); }
    // Returns the entries in list order. That order differs from the texture order of the model,
    // so a row here is not a value for selectedTexture.
    QStringList comboItems() {
        QStringList items;
        auto* combo = control<QComboBox>(IDC_TEXTURE_COMBO);
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // Gives the preview's place in screen coordinates, because screenshots are read at positions
    // on the screen and not inside the window.
    QRect previewOnScreen() {
        return {form().preview().mapToGlobal(QPoint(0, 0)), form().preview().size()};
    }
    // Runs what the command opens and hands its modal window to look, which must close it.
    void withModal(int command, const std::function<void(QWidget&)>& look) {
        bool seen = false;
        // The timer is set before the trigger, since trigger does not return until the dialog
        // closes. The timer then fires inside the dialog's own event loop, where the dialog is the
        // active modal widget.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // A failed ASSERT leaves just this lambda. The flag then stays false, and the check
            // after the trigger fails as well.
            ASSERT_NE(modal, nullptr);
            seen = true;
            look(*modal);
        });
        frame().action(command)->trigger();
        EXPECT_TRUE(seen);
    }
    // A model folder with a body file; the script lists no textures and no meshes exist.
    std::string writeModel(const std::string& body) {
        // The paths are the same on each call, so a test that loops over several bodies opens them
        // in turn under one name.
        model_.write("Modell/InstSkript.txt", "Texturskript {\n}\n");
        return model_.write("Modell/Haus.body", body).string();
    }

    RecordedOutput output; // the readers' messages and lines, answered and kept
    std::unique_ptr<CAppWinApp> app;

private:
    TempDir model_;
    std::string previousDirectory_;
};

TEST_F(LackoraWindow, StartsWithOrWithoutAModel) {
    struct Case {
        const char* what;
        QStringList arguments;
        QStringList items;
        bool comboEnabled;
        // This is an index in the model's own texture order, with -1 for none. In the sample Dach
        // is row 0 of the sorted list but texture 1 of the model.
        int selected;
        QString pictureName;
    } cases[] = {
        {"no model", {}, {}, true, -1, ""},
        {"the sample", {sampleBody}, {"Dach", "Fenster", "Wand"}, true, 1, "1002.dds"},
        {"only the first of two", {sampleBody, "/nowhere/else.body"}, {"Dach", "Fenster", "Wand"}, true, 1,
         "1002.dds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(start(c.arguments));
        // The caption stays plain even when a model came as an argument. Opening the model through
        // the file dialog puts its name into the caption instead.
        EXPECT_EQ(frame().windowTitle(), "Lackora") << "the caption at the end of start-up";
        EXPECT_EQ(comboItems(), c.items);
        EXPECT_EQ(control<QComboBox>(IDC_TEXTURE_COMBO)->isEnabled(), c.comboEnabled);
        EXPECT_EQ(form().model().selectedTexture, c.selected);
        EXPECT_EQ(control<QLineEdit>(IDC_PICTURE_NAME)->text(), c.pictureName);
        EXPECT_FALSE(form().fileDialogOpen());
        EXPECT_TRUE(output.messages().empty());
        runFrames(5);
        const QRect preview = previewOnScreen();
        const QImage shot = screenshot(c.arguments.isEmpty() ? "lackora_empty.png" : "lackora_sample.png");
        EXPECT_TRUE(isClearColour(shot.pixel(preview.center())));
        EXPECT_TRUE(isClearColour(shot.pixel(preview.topLeft() + QPoint(2, 2))));
        // start builds the new application before the assignment destroys the old one, so the old
        // one is dropped here to keep two from existing at once.
        app.reset();
    }
}

TEST_F(LackoraWindow, ARelativeArgumentIsMadeAbsoluteBeforeTheOpen) {
    // The relative path is meant from the build folder, so the process has to stand there before
    // the start.
    ASSERT_TRUE(win::setCurrentDirectory(win::fromNative(LK_BINARY_DIR)));
    ASSERT_TRUE(start({"samples/Haus/Haus.body"}));
    EXPECT_EQ(form().model().openedPath, win::fromNative(std::string(LK_BINARY_DIR) + "/samples/Haus/Haus.body"));
    EXPECT_EQ(form().model().meshes.size(), 4u);
    // The open has moved the process into the model's folder. From there the relative argument
    // would lead to samples/Haus/samples/Haus/Haus.body, which is why the stored path has to be
    // absolute.
    EXPECT_EQ(win::currentDirectory(), win::fromNative(std::string(LK_BINARY_DIR) + "/samples/Haus"));
    EXPECT_TRUE(output.messages().empty());
}

// Tries a missing file, a folder and a named pipe. Each must give one message and a failed start.
// The pipe matters because a plain blocking open for reading would wait there for a writer and
// hang the start.
TEST_F(LackoraWindow, AnArgumentThatCannotBeOpenedEndsStartUp) {
    TempDir dir;
    fs::create_directory(dir.path() / "Ordner");
    ASSERT_EQ(mkfifo((dir.path() / "fifo.body").c_str(), 0600), 0);
    const std::string paths[] = {(dir.path() / "fehlt.body").string(), (dir.path() / "Ordner").string(),
                                 (dir.path() / "fifo.body").string()};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // A recorder made anew for each path keeps the expected count at one. In a recorder shared
        // by the passes the messages would add up.
        const RecordedOutput messages;
        EXPECT_FALSE(start({QString::fromStdString(path)}));
        EXPECT_EQ(app->mainWindow(), nullptr) << "no window opens";
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].text, "Die Datei \"" + path + "\" kann nicht geöffnet werden.");
        EXPECT_EQ(messages.messages()[0].caption, "Lackora");
    }
}

// Compares the menu bar with a table, entry by entry and in order. The & marks are part of the
// compared text, so a changed access key fails here too.
TEST_F(LackoraWindow, MenusCarryTheirCommandsAndPrompts) {
    ASSERT_TRUE(start({}));
    struct Item {
        QString text;
        int command; // 0: a separator
    };
    const std::vector<std::pair<QString, std::vector<Item>>> expected = {
        {"&Datei", {{"&Öffnen", ID_FILE_OPEN}, {"Vorschau &speichern...", ID_SAVE_PREVIEW}, {"", 0}, {"&Beenden", ID_APP_EXIT}}},
        {"&Ansicht", {{"Komprimiert anzeigen", ID_COMPRESSED_VIEW}, {"Automatisch aktualisieren", ID_AUTO_REFRESH}}},
        {"?", {{"&Über Lackora", ID_APP_ABOUT}, {"&Hilfe", ID_SHOW_HELP}}},
    };
    const QList<QAction*> menus = frame().menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    for (std::size_t m = 0; m < expected.size(); ++m) {
        EXPECT_EQ(menus[static_cast<int>(m)]->text(), expected[m].first);
        const QList<QAction*> items = menus[static_cast<int>(m)]->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<int>(expected[m].second.size()));
        for (std::size_t i = 0; i < expected[m].second.size(); ++i) {
            const Item& item = expected[m].second[i];
            QAction* action = items[static_cast<int>(i)];
            EXPECT_EQ(action->isSeparator(), item.command == 0);
            if (item.command != 0) {
                EXPECT_EQ(action->text(), item.text);
                // The menu must hold the very action object that is found by its id. The other
                // tests trigger commands by id and so do the same as a choice in the menu.
                EXPECT_EQ(action, frame().action(item.command));
            }
        }
    }
    EXPECT_EQ(frame().action(ID_FILE_OPEN)->statusTip(), "Datei öffnen");
    EXPECT_EQ(frame().action(ID_SHOW_HELP)->statusTip(), "Hilfetext anzeigen");
    // The view's items are switches: the compressed view off, live reload on at start.
    EXPECT_TRUE(frame().action(ID_COMPRESSED_VIEW)->isCheckable());
    EXPECT_FALSE(frame().action(ID_COMPRESSED_VIEW)->isChecked());
    EXPECT_TRUE(frame().action(ID_AUTO_REFRESH)->isCheckable());
    EXPECT_TRUE(frame().action(ID_AUTO_REFRESH)->isChecked());

    frame().action(ID_APP_EXIT)->trigger();
    EXPECT_TRUE(runUntil([&] { return !frame().isVisible(); })) << "Beenden closes the window";
}

TEST_F(LackoraWindow, KeysReachTheirCommands) {
    ASSERT_TRUE(start({sampleBody}));
    frame().activateWindow();
    // Shortcuts reach the window only while it is active, and activation is granted by the window
    // system some time after the request.
    ASSERT_TRUE(runUntil([&] { return frame().isActiveWindow(); }));
    const d3d::Device* device = form().device();

    // F1 does nothing; Shift+F1 is the "What's this" mode.
    QTest::keyClick(&frame(), Qt::Key_F1);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    QTest::keyClick(&frame(), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    // The mode holds for the whole application, so it is ended before further keys are sent.
    QWhatsThis::leaveWhatsThisMode();

    // F2 opens the device dialog on the host's list; cancelling it keeps the device.
    bool sawDeviceDialog = false;
    // The F2 key click below returns only when the dialog has closed, so the inspection is queued
    // first and runs in the dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<DeviceDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        sawDeviceDialog = true;
        EXPECT_EQ(CRenderHost::pauseCount(), 1) << "no frames while the dialog is open";
        waitUntilDrawn(*dialog);
        screenshot("lackora_device_dialog.png");
        dialog->controls().get<QPushButton>(2)->click();
    });
    QTest::keyClick(&frame(), Qt::Key_F2);
    EXPECT_TRUE(sawDeviceDialog);
    // The same device pointer shows that cancelling did not build a new device, and a pause count
    // back at 0 lets the frames go on.
    EXPECT_EQ(form().device(), device);
    EXPECT_EQ(CRenderHost::pauseCount(), 0);
    EXPECT_TRUE(form().ready());
    // The closed dialog had the activation, so the main window has to win it back before it can
    // receive Alt+Enter.
    frame().activateWindow();
    ASSERT_TRUE(runUntil([&] { return frame().isActiveWindow(); }));

    // Alt+Enter to full screen, and from the fullscreen window back.
    QTest::keyClick(&frame(), Qt::Key_Return, Qt::AltModifier);
    EXPECT_FALSE(form().windowed());
    QWindow* fullscreen = form().fullscreenWindow();
    // The full screen window is a separate QWindow, and the next key click goes to it directly, so
    // it must be shown and active first.
    ASSERT_TRUE(runUntil([&] { return fullscreen->isExposed() && fullscreen->isActive(); }));
    runFrames(10);
    EXPECT_EQ(fullscreen->geometry(), QGuiApplication::primaryScreen()->geometry());
    const QImage full = screenshot("lackora_fullscreen.png");
    EXPECT_TRUE(isClearColour(full.pixel(full.width() / 8, full.height() / 2))) << "the sky left of the house";
    QTest::keyClick(fullscreen, Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(form().windowed());
    // The pointer is still used after the switch back, so the form has to keep the window object
    // and merely hide it.
    EXPECT_TRUE(runUntil([&] { return !fullscreen->isVisible(); }));
    runFrames(10);
    const QImage back = screenshot("lackora_back_from_fullscreen.png");
    EXPECT_TRUE(isClearColour(back.pixel(previewOnScreen().center())));
    EXPECT_TRUE(output.messages().empty());
}

TEST_F(LackoraWindow, FileOpenAsksThroughTheDialogAndOpensTheChoice) {
    ASSERT_TRUE(start({}));
    const std::string body = writeModel("[Textur3]\nEdit=Zaun\n[Textur4]\nEdit=Dach\n[Textur9]\nEdit=Wand\n");
    // The answers are used in order: the first open gets the model's path, the second gets no
    // value, which stands for Cancel.
    ScriptedFileDialogs dialogs({body, std::nullopt});
    bool openDuringDialog = false;
    // The form's flag is true just while the dialog is up, so it has to be sampled from inside the
    // dialog call. After the trigger it must be false again.
    dialogs.onEachDialog([&](const ui::FileDialogRequest&) { openDuringDialog = form().fileDialogOpen(); });

    frame().action(ID_FILE_OPEN)->trigger();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    const ui::FileDialogRequest& asked = dialogs.asked()[0];
    EXPECT_EQ(asked.owner, nullptr);
    EXPECT_EQ(asked.defaultExtension, "Body");
    EXPECT_EQ(asked.initialName, "");
    EXPECT_EQ(asked.filter, "Lackora-Modelle (*.Body)|*.body|Modelle (*.gsb)|*.gsb|Alle Dateien|*.*|");
    EXPECT_TRUE(openDuringDialog);
    EXPECT_FALSE(form().fileDialogOpen());
    EXPECT_EQ(frame().windowTitle(), "Lackora: Haus");
    EXPECT_EQ(comboItems(), (QStringList{"Dach", "Wand", "Zaun"}));
    EXPECT_EQ(control<QLineEdit>(IDC_HINT)->text(), "Drehen mit Cursortasten");

    // Cancelled: the dialog starts at the open model, and nothing changes.
    frame().action(ID_FILE_OPEN)->trigger();
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[1].initialName, body);
    EXPECT_EQ(frame().windowTitle(), "Lackora: Haus");
    EXPECT_EQ(comboItems(), (QStringList{"Dach", "Wand", "Zaun"}));
    EXPECT_FALSE(form().fileDialogOpen());
}

TEST_F(LackoraWindow, TheListIsSortedAndEnabledByTheRules) {
    struct Case {
        const char* body;
        QStringList items;
        bool comboEnabled;
        bool findEnabled;
        QString pictureName;
    } cases[] = {
        {"[Textur3]\nEdit=Zaun\n[Textur4]\nEdit=Dach\nFile=Bilder\\dach.png\n[Textur9]\nEdit=Wand\n",
         {"Dach", "Wand", "Zaun"}, true, true, "dach.png"},
        {"[Textur3]\nEdit=Dach\n", {"Dach"}, false, false, ""},
        {"[Textur3]\nEdit=Dach\n[Textur4]\nFilter=1\n", {"Dach"}, false, true, ""},
        {"[Textur3]\nFilter=1\n", {}, false, false, ""},
    };
    ASSERT_TRUE(start({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptedFileDialogs dialogs({writeModel(c.body)});
        frame().action(ID_FILE_OPEN)->trigger();
        EXPECT_EQ(comboItems(), c.items);
        auto* combo = control<QComboBox>(IDC_TEXTURE_COMBO);
        EXPECT_EQ(combo->currentIndex(), c.items.isEmpty() ? -1 : 0);
        EXPECT_EQ(combo->isEnabled(), c.comboEnabled);
        EXPECT_EQ(control<QAbstractButton>(IDC_FIND_TEXTURE)->isEnabled(), c.findEnabled);
        EXPECT_EQ(control<QLineEdit>(IDC_PICTURE_NAME)->text(), c.pictureName);
        if (c.items.isEmpty()) {
            EXPECT_EQ(form().model().selectedTexture, -1);
        }
    }
}

// In file order Zaun is texture 0, "12 Dach" is 1 and Wand is 2, while the list shows "12 Dach",
// Wand, Zaun. Row 0 starts with 12 and so selects Textur12, index 0 with zaun.png. Down reaches
// Wand, which has no number and is found by name as 2. Down again gives Zaun, 0, and Up returns to
// 2.
TEST_F(LackoraWindow, ChoosingInTheListSelectsByLeadingNumberOrExactName) {
    ASSERT_TRUE(start({}));
    // Texture 12 comes first, so "12 Dach" (texture 7) selects it by its number.
    ScriptedFileDialogs dialogs(
        {writeModel("[Textur12]\nEdit=Zaun\nFile=Bilder\\zaun.png\n[Textur7]\nEdit=12 Dach\nFile=dach.bmp\n"
                    "[Textur8]\nEdit=Wand\nFile=wand.tga\n")});
    frame().action(ID_FILE_OPEN)->trigger();
    auto* combo = control<QComboBox>(IDC_TEXTURE_COMBO);
    ASSERT_EQ(comboItems(), (QStringList{"12 Dach", "Wand", "Zaun"}));
    EXPECT_EQ(form().model().selectedTexture, 0);
    EXPECT_EQ(control<QLineEdit>(IDC_PICTURE_NAME)->text(), "zaun.png");

    combo->setFocus();
    struct Step {
        Qt::Key key;
        int selected;
        QString pictureName;
    } steps[] = {{Qt::Key_Down, 2, "wand.tga"}, {Qt::Key_Down, 0, "zaun.png"}, {Qt::Key_Up, 2, "wand.tga"}};
    for (const Step& step : steps) {
        QTest::keyClick(combo, step.key);
        EXPECT_EQ(form().model().selectedTexture, step.selected);
        EXPECT_EQ(control<QLineEdit>(IDC_PICTURE_NAME)->text(), step.pictureName);
        EXPECT_TRUE(form().redrawNeeded()) << "the preview is rebuilt";
        // These frames let the pending rebuild happen, so the flag seen in the next step comes
        // from that step's key.
        runFrames(2);
    }
}

TEST_F(LackoraWindow, CheckBoxesGoIntoTheForm) {
    ASSERT_TRUE(start({sampleBody}));
    runFrames(3);
    // The flag must be down before the clicks, or the checks below could not tell which button
    // raised it.
    ASSERT_FALSE(form().redrawNeeded());
    QTest::mouseClick(control<QAbstractButton>(IDC_ROTATE), Qt::LeftButton);
    EXPECT_TRUE(form().rotateMode());
    EXPECT_FALSE(form().redrawNeeded()) << "Bild Drehen only takes the state";
    QTest::mouseClick(control<QAbstractButton>(IDC_FIND_TEXTURE), Qt::LeftButton);
    EXPECT_TRUE(form().findTexture());
    EXPECT_TRUE(form().redrawNeeded());
    runFrames(3);
    QTest::mouseClick(control<QAbstractButton>(IDC_REFRESH), Qt::LeftButton);
    EXPECT_TRUE(form().redrawNeeded()) << "Aktualisieren rebuilds the preview";
}

TEST_F(LackoraWindow, MinimisingStopsTheFramesAndRestoringResumesThem) {
    ASSERT_TRUE(start({sampleBody}));
    frame().showMinimized();
    // The count is taken only after idle processing has stopped, since a frame rendered in between
    // would spoil the comparison.
    ASSERT_TRUE(runUntil([&] { return !app->idleProcessing()->isRunning(); }));
    const int frames = app->framesRendered();
    runUntil([] { return false; }, 300);
    EXPECT_EQ(app->framesRendered(), frames);
    frame().showNormal();
    runFrames(5);
    EXPECT_TRUE(app->idleProcessing()->isRunning());
}

TEST_F(LackoraWindow, AboutBoxAndHelpWindow) {
    ASSERT_TRUE(start({sampleBody}));
    const QStringList items = comboItems();
    const int selected = form().model().selectedTexture;
    // Dialog units depend on the font's measures, so expected sizes are converted with the
    // dialog's own font and not written as pixels.
    const ui::DialogUnits units(dialogFont(AboutTemplate()));

    withModal(ID_APP_ABOUT, [&](QWidget& about) {
        EXPECT_EQ(about.windowTitle(), "Info über Lackora");
        EXPECT_EQ(about.size(), units.toPixels(0, 0, 217, 55).size());
        const QList<QLabel*> labels = about.findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 1);
        EXPECT_FALSE(labels[0]->pixmap().isNull()) << "the program icon";
        EXPECT_EQ(labels[0]->geometry(), units.toPixels(7, 8, 20, 20));
        waitUntilDrawn(about);
        screenshot("lackora_about.png");
        about.findChild<QPushButton*>()->click();
    });

    withModal(ID_SHOW_HELP, [&](QWidget& help) {
        EXPECT_EQ(help.windowTitle(), "Hilfe zu Lackora");
        EXPECT_EQ(help.size(), ui::DialogUnits(dialogFont(HelpTemplate())).toPixels(0, 0, 186, 165).size());
        auto* edit = help.findChild<QPlainTextEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_TRUE(edit->verticalScrollBar()->isVisible());
        EXPECT_GT(edit->verticalScrollBar()->maximum(), 0) << "the text is longer than the window";
        waitUntilDrawn(help);
        screenshot("lackora_help.png");
        // Typing into the read-only text must change nothing. The clipboard comparison further
        // down would show an added x.
        QTest::keyClick(edit, Qt::Key_X);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        // HelpText joins its lines with CR LF, while QPlainTextEdit hands out bare line feeds by
        // itself. The copy has to carry the pairs to compare equal.
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), HelpText()) << "copied unchanged";
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_FALSE(help.isVisible()) << "Enter closes it";
    });

    EXPECT_EQ(comboItems(), items);
    EXPECT_EQ(form().model().selectedTexture, selected);
}

TEST(LackoraHelpText, ThirteenLinesJoinedByCrLf) {
    const std::string& text = HelpText();
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find("\r\n", start);
        // For the last line end is npos, and the oversized length is cut to what is left of the
        // text, so that line is still stored before the loop ends.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "1. Modellauswahl");
    for (const std::size_t empty : {2u, 5u, 10u})
        EXPECT_EQ(lines[empty], "");
    EXPECT_EQ(lines[6], "3. Textur Verändern");
    EXPECT_EQ(lines[12], "Über \"Installieren\" wird die Textur ins DDS-Format übertragen und mit dem richtigen "
                         "Dateinamen installiert. Anschliessend wird automatisch der \"Ruvinda.exe\" im "
                         "Modellverzeichnis gestartet.");
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "no bare line feeds";
}

TEST_F(LackoraWindow, FormControlsSitAtTheirDialogUnits) {
    ASSERT_TRUE(start({}));
    const ui::DialogUnits units(form().font());
    EXPECT_EQ(form().size(), units.toPixels(0, 0, 444, 231).size());
    EXPECT_EQ(frame().centralWidget(), &form());
    struct Case {
        int id;
        QString text;
        QRect units;
    } cases[] = {
        {IDC_TEXTURE_COMBO, "", {35, 19, 120, 166}},
        {IDC_PREVIEW, "", {162, 5, 271, 215}},
        {IDC_CHOOSE_PICTURE, "Aus&wählen", {50, 42, 50, 14}},
        {IDC_RESET_PICTURE, "&Zurücksetzen", {106, 42, 50, 14}},
        {IDC_PICTURE_NAME, "", {8, 59, 147, 14}},
        {IDC_FIND_TEXTURE, "Textur &finden", {8, 80, 50, 15}},
        {IDC_REFRESH, "&Aktualisieren", {8, 135, 50, 14}},
        {IDC_INSTALL, "&Installieren", {105, 135, 50, 14}},
        {IDC_HINT, "", {9, 206, 91, 14}},
        {IDC_ROTATE, "Bild &Drehen", {105, 208, 51, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QWidget* widget = form().controls().control(c.id);
        ASSERT_NE(widget, nullptr);
        const QRect expected = units.toPixels(c.units.x(), c.units.y(), c.units.width(), c.units.height());
        if (c.id == IDC_TEXTURE_COMBO) { // its height is the dropped list's
            EXPECT_EQ(widget->pos(), expected.topLeft());
            EXPECT_EQ(widget->width(), expected.width());
        } else {
            EXPECT_EQ(widget->geometry(), expected);
        }
        // Just buttons have their text compared. The table's empty text for the other controls is
        // not checked.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text(), c.text);
        }
    }
    EXPECT_TRUE(control<QAbstractButton>(IDC_FIND_TEXTURE)->isCheckable()) << "a check box drawn as a button";
    EXPECT_TRUE(control<QLineEdit>(IDC_PICTURE_NAME)->isReadOnly());
    EXPECT_TRUE(control<QLineEdit>(IDC_HINT)->isReadOnly());
    const auto* label = qobject_cast<QLabel*>(form().controls().inOrder()[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "&Textur:");
    // The buddy receives the focus when the label's access key, Alt+T, is pressed.
    EXPECT_EQ(label->buddy(), control<QComboBox>(IDC_TEXTURE_COMBO));

    // Tab order is the resource order of the controls that take the focus.
    const int order[] = {IDC_TEXTURE_COMBO, IDC_CHOOSE_PICTURE, IDC_RESET_PICTURE, IDC_PICTURE_NAME,
                         IDC_FIND_TEXTURE,  IDC_REFRESH,        IDC_INSTALL,       IDC_HINT,
                         IDC_ROTATE};
    frame().activateWindow();
    // Without an active window QApplication::focusWidget() is null, and the Tab clicks below would
    // have no receiver.
    ASSERT_TRUE(runUntil([&] { return frame().isActiveWindow(); }));
    form().controls().control(order[0])->setFocus();
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // Tab goes to whichever widget has the focus at that moment, so the loop follows the real
        // chain from one control to the next.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), form().controls().control(order[i])) << order[i];
    }
}

TEST_F(LackoraWindow, TheWindowCannotBeResizedOrMaximised) {
    ASSERT_TRUE(start({}));
    const QSize size = frame().size();
    // Equal minimum and maximum sizes fix the window. The larger resize and the maximise request
    // below must both leave it as it was.
    EXPECT_EQ(frame().minimumSize(), size);
    EXPECT_EQ(frame().maximumSize(), size);
    EXPECT_FALSE(frame().windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(frame().windowFlags() & Qt::WindowMinimizeButtonHint);
    frame().resize(size + QSize(100, 80));
    frame().showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(frame().size(), size);
    EXPECT_EQ(form().geometry().size(), ui::DialogUnits(form().font()).toPixels(0, 0, 444, 231).size());
}

} // namespace

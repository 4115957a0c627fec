#include "installer/dialog_resources.h"
#include "installer/installation_run.h"
#include "installer/installer_dlg.h"
#include "installer/progress_control.h"
#include "installer/string_table.h"
#include "platform/ui/qt/dialog_builder.h"
#include "platform/ui/qt/german_qt_texts.h"
#include "platform/ui/qt/qt_message_box.h"
#include "tests/support/gui_application.h"
#include "tests/support/installer_world.h"
#include "tests/support/scripted_messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::string listPath = "Resourcen/Parallels/Texturen.txt";

class RuvindaDialog : public ::testing::Test {
protected:
    // Also called by hand from a test that needs a fresh dialog for each case. It overwrites the
    // model file and the texture list with their starting contents and replaces the dialog, but
    // leaves barAtMessage alone, so such a caller has to clear that itself.
    void SetUp() override {
        // Qt widgets can only be constructed once an application object exists, so this comes
        // before the dialog.
        guiApplication();
        world.writeModel("Lok.gsb", "mesh");
        world.writeSimulator(listPath, "L{ Textur{ id(1) } }");
        dialog = std::make_unique<CInstallerDlg>(world.modelDirectory());
        dialog->show();
        QApplication::processEvents();
    }
    QPushButton* button(int id) const { return dialog->Controls().get<QPushButton>(id); }
    // Presses "Installieren" and notes the progress bar as each message opens.
    void install(ScriptedMessages& messages) {
        // The handler belongs to the ScriptedMessages object passed in, so a test creates that
        // object first and keeps it alive during the click. The bar is sampled here because the
        // value has to be right while the message is open, not merely afterwards.
        messages.onEachMessage([this](const ui::MessageRequest& request) {
            EXPECT_EQ(request.owner, dialog.get());
            barAtMessage.push_back(dialog->Progress()->value());
        });
        button(IDOK_BUTTON)->click();
        QApplication::processEvents();
    }

    // Declared before the dialog so that it is destroyed after it; the dialog was given a
    // directory that belongs to this world.
    InstallerWorld world;
    std::unique_ptr<CInstallerDlg> dialog;
    std::vector<int> barAtMessage;
};

TEST_F(RuvindaDialog, IsBuiltFromItsTemplate) {
    EXPECT_EQ(dialog->windowTitle(), "Ruvinda");
    const ui::DialogUnits units(dialog->font());
    // Template measurements are in dialog units, which depend on the font. Converting them with
    // the dialog's own font keeps the expected pixel sizes correct on machines with different
    // fonts.
    EXPECT_EQ(dialog->size(), units.toPixels(0, 0, 235, 107).size());
    struct Case {
        int id;
        QString text;
        QRect units;
    } cases[] = {
        {IDOK_BUTTON, "Installieren", {48, 86, 50, 14}},
        {IDCANCEL_BUTTON, "Abbrechen", {132, 86, 50, 14}},
        {IDC_PROGRESS, "", {7, 37, 221, 21}},
    };
    for (const Case& c : cases) {
        QWidget* control = dialog->Controls().control(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->geometry(),
                  units.toPixels(c.units.x(), c.units.y(), c.units.width(), c.units.height()));
        // The progress bar fails this cast, so its empty text in the table is never compared.
        if (auto* b = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(b->text(), c.text);
        }
    }
    EXPECT_TRUE(button(IDOK_BUTTON)->isDefault());
    EXPECT_FALSE(button(IDCANCEL_BUTTON)->isDefault());
    const auto* text = qobject_cast<QLabel*>(dialog->Controls().inOrder()[2]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(
        text->text(),
        QString::fromUtf8("Dieses Programm installiert zusätzliche Modelle zum Programm Vantrel (VTR)."));
    EXPECT_EQ(dialog->Progress()->value(), 0);
}

TEST_F(RuvindaDialog, WithoutTheSimulatorItSaysSoOnceAndStaysOpen) {
    // No simulator is registered in this test. The second press shows that the first left the
    // dialog usable, and a new ScriptedMessages per press makes the expected count of one apply to
    // each press separately.
    for (int press = 0; press < 2; ++press) {
        ScriptedMessages messages;
        install(messages);
        ASSERT_EQ(messages.texts().size(), 1u);
        EXPECT_EQ(messages.texts()[0], LoadString(IDS_SIMULATOR_MISSING));
        EXPECT_EQ(messages.asked()[0].caption, "Ruvinda");
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_EQ(world.readSimulator(listPath), "L{ Textur{ id(1) } }");
}

TEST_F(RuvindaDialog, InstallsFillsTheBarAndCloses) {
    // Both scripts name the same file to copy. Without a texture section the final message reports
    // failure, yet the bar still fills and the dialog still closes as accepted.
    struct Case {
        const char* what;
        std::string script;
        unsigned finalMessage;
    } cases[] = {
        {"both sections", "Dateinstallation{{Lok.gsb>>Resourcen\\Lok.gsb}} Texturskript{{2>>Textur{id(2)}}}",
         IDS_INSTALL_SUCCEEDED},
        {"no texture section", "Dateinstallation{{Lok.gsb>>Resourcen\\Lok.gsb}}", IDS_INSTALL_FAILED},
    };
    world.registerSimulator();
    for (const Case& c : cases) {
        // The previous case closed its dialog, so each case starts with a new one and with the
        // texture list back at its single entry.
        SetUp();
        world.writeModel("InstSkript.txt", c.script);
        barAtMessage.clear();
        ScriptedMessages messages;
        install(messages);
        ASSERT_EQ(messages.texts().size(), 1u) << c.what;
        EXPECT_EQ(messages.texts()[0], LoadString(c.finalMessage)) << c.what;
        // Comparing the whole vector checks two things at once: exactly one message opened, and
        // the bar already stood at its maximum of 4 when it did.
        EXPECT_EQ(barAtMessage, std::vector<int>{4}) << c.what;
        EXPECT_EQ(dialog->Progress()->maximum(), 4);
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.what;
        EXPECT_FALSE(dialog->isVisible()) << c.what;
        EXPECT_EQ(readNative(world.simulator() / "Resourcen/Lok.gsb"), "mesh") << c.what;
    }
}

TEST_F(RuvindaDialog, TheFullBarIsDrawn) {
    QProgressBar* bar = dialog->Progress();
    bar->setRange(0, 4);
    bar->setValue(0);
    const QImage empty = bar->grab().toImage();
    bar->setValue(4);
    const QImage full = bar->grab().toImage();
    // Nine tenths along lies in the part that only a nearly full bar covers, and away from the
    // middle, where a style may draw its percentage text. For an image 300 pixels wide, x is 300 *
    // 9 / 10 = 270.
    const QPoint nearTheEnd(full.width() * 9 / 10, full.height() / 2);
    EXPECT_NE(empty.pixel(nearTheEnd), full.pixel(nearTheEnd));
}

TEST_F(RuvindaDialog, CancelEndsWithoutTouchingAnything) {
    // With a registered simulator and a script present, an installation would have something to
    // work on, so the missing file below is down to the cancel button.
    world.registerSimulator();
    world.writeModel("InstSkript.txt", "Dateinstallation{{Lok.gsb>>Lok.gsb}} Texturskript{}");
    ScriptedMessages messages;
    button(IDCANCEL_BUTTON)->click();
    QApplication::processEvents();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(messages.asked().empty());
    EXPECT_FALSE(fs::exists(world.simulator() / "Lok.gsb"));
    EXPECT_EQ(world.readSimulator(listPath), "L{ Textur{ id(1) } }");
}

TEST_F(RuvindaDialog, ContextMenuEndsWithTheAboutEntry) {
    const QList<QAction*> actions = dialog->ContextMenu()->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
    EXPECT_EQ(actions.back()->text(), QString::fromUtf8("Inf&o über Ruvinda..."));
    QString aboutTitle;
    QSize aboutSize;
    bool hadIcon = false;
    // Must be queued before trigger(), which does not return until the modal about box closes. The
    // lambda runs inside that wait, so the locals it captures by reference are still alive, and
    // its click on OK is what lets the test go on.
    QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        aboutTitle = about->windowTitle();
        aboutSize = about->size();
        for (QLabel* label : about->findChildren<QLabel*>())
            hadIcon |= !label->pixmap().isNull();
        for (QPushButton* ok : about->findChildren<QPushButton*>())
            if (ok->text() == "OK")
                ok->click();
    });
    actions.back()->trigger();
    EXPECT_EQ(aboutTitle, QString::fromUtf8("Info über Ruvinda"));
    EXPECT_EQ(aboutSize, ui::DialogUnits(dialog->font()).toPixels(0, 0, 235, 55).size());
    EXPECT_TRUE(hadIcon);
    EXPECT_TRUE(dialog->isVisible());
}

// A click as the window system delivers it, so that a right click opens the context menu as it does
// for a user.
void clickIn(QWidget* widget, QPoint at, Qt::MouseButton button) {
    QWindow* window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    // The event goes to the native window, so the position is relative to the top-level widget and
    // serves as both local and window position. For a widget that is its own window, (20, 20)
    // stays (20, 20).
    const QPointF local = widget->mapTo(widget->window(), at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The last button argument is the state after the event: the button is held during the
        // press, and nothing is held any more on release.
        QMouseEvent event(type, local, local, widget->mapToGlobal(QPointF(at)), button,
                          type == QEvent::MouseButtonPress ? button : Qt::NoButton, {});
        QApplication::sendEvent(window, &event);
    }
}

// Lets RunInstallation be called without a dialog by discarding the progress it reports.
struct NoProgress : ProgressControl {
    void SetRange(int, int) override {}
    void SetPos(int) override {}
};

TEST_F(RuvindaDialog, DeinstallierenInTheContextMenuTakesTheInstallBack) {
    world.registerSimulator();
    world.writeModel("InstSkript.txt",
                     "Dateinstallation{{Lok.gsb>>Resourcen\\Neu\\Lok.gsb}} Texturskript{{2>>Textur{id(2)}}}");
    {
        ScriptedMessages messages;
        NoProgress progress;
        // Installing directly instead of through the button keeps the fixture's dialog open, since
        // a finished installation closes it.
        ASSERT_EQ(RunInstallation(world.modelDirectory(), nullptr, progress), InstallOutcome::succeeded);
    }
    ASSERT_TRUE(fs::exists(world.simulator() / "Resourcen/Neu/Lok.gsb"));
    const QList<QAction*> actions = dialog->ContextMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Deinstallieren");

    // The order matters: answering no must leave the installation in place, so that the second
    // pass still has something to remove.
    for (const int answer : {ui::IDNO, ui::IDYES}) {
        ScriptedMessages messages({answer});
        QString menuEntry;
        // The click on the entry has to happen while the popup is open, so the timer is armed
        // before the right click. The later processEvents() would not wait out the 200 ms by
        // itself.
        QTimer::singleShot(200, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            // The picture is only for looking at; no check depends on it, and the second pass
            // overwrites the first.
            menu->grab().save(QString::fromStdString((fs::temp_directory_path() / "ruvinda-context-menu.png").string()));
            QAction* entry = menu->actions()[0];
            menuEntry = entry->text();
            clickIn(menu, menu->actionGeometry(entry).center(), Qt::LeftButton);
        });
        clickIn(dialog.get(), QPoint(20, 20), Qt::RightButton);
        QApplication::processEvents();
        EXPECT_EQ(menuEntry, "Deinstallieren");
        ASSERT_GE(messages.asked().size(), 1u);
        EXPECT_EQ(messages.texts()[0], FormatString(IDS_UNINSTALL_CONFIRM, world.model().string(), {}));
        EXPECT_EQ(messages.asked()[0].owner, dialog.get());
        EXPECT_TRUE(dialog->isVisible());
        if (answer == ui::IDNO) {
            EXPECT_EQ(messages.texts().size(), 1u);
            EXPECT_TRUE(fs::exists(world.simulator() / "Resourcen/Neu/Lok.gsb"));
        } else {
            EXPECT_EQ(messages.texts(), (std::vector<std::string>{messages.texts()[0],
                                                                  std::string(LoadString(IDS_UNINSTALL_SUCCEEDED))}));
            // The installation had to create this folder for the file, so undoing it removes the
            // folder as well as the file.
            EXPECT_FALSE(fs::exists(world.simulator() / "Resourcen/Neu"));
            EXPECT_EQ(world.readSimulator(listPath), "L{ Textur{ id(1) } }");
        }
    }
}

// The real boxes, as a user sees them: the framework's caption and icon, German buttons.
TEST_F(RuvindaDialog, MessageBoxesSpeakGerman) {
    const auto germanTexts = ui::installGermanQtTexts();
    ASSERT_NE(germanTexts, nullptr) << "Qt's German translation is missing";
    // Setting a null handler is used here to get hold of the current one, which is put back at the
    // end so that later tests do not open real boxes.
    const ui::MessageBoxHandler previous = ui::setMessageBoxHandler(nullptr);
    ui::installQtMessageBox();
    struct Case {
        unsigned style;
        QStringList buttons;
        QMessageBox::Icon icon;
        QString press;
        int answer;
    } cases[] = {
        {ui::MB_YESNO, {"&Ja", "&Nein"}, QMessageBox::Question, "&Nein", ui::IDNO},
        {ui::MB_YESNO, {"&Ja", "&Nein"}, QMessageBox::Question, "&Ja", ui::IDYES},
        {ui::MB_OK, {"OK"}, QMessageBox::Warning, "OK", ui::IDOK},
    };
    for (const Case& c : cases) {
        QStringList seen;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            icon = box->icon();
            QAbstractButton* toPress = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                seen << b->text();
                if (b->text() == c.press)
                    toPress = b;
            }
            // If the expected button is missing, the box is still closed, so ShowMessage returns
            // and the checks below report the mismatch instead of the test hanging.
            if (toPress)
                toPress->click();
            else
                box->reject();
        });
        const int answer = ShowMessage(dialog.get(), FormatString(IDS_TARGET_NEWER, "a", "b"), c.style);
        // The order in which a box lists its buttons can vary, so the texts are sorted; the
        // expected lists in the table must therefore be in sorted order too, "&Ja" before "&Nein".
        seen.sort();
        EXPECT_EQ(seen, c.buttons);
        EXPECT_EQ(title, "Ruvinda");
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(answer, c.answer);
    }
    ui::setMessageBoxHandler(previous);
    // The translator is owned by this test, so it is taken out of the application before it is
    // destroyed.
    QCoreApplication::removeTranslator(germanTexts.get());
}

} // namespace

/*
 * Builds a window from a dialog template held in memory and compares the resulting Qt widgets with
 * it: kind, geometry, text, styles and focus order. The builder returns its controls both in
 * template order and by id, and the tests use the two views against each other. Positions are
 * given in dialog units, which are converted to pixels through the window's font, so expected
 * rectangles are computed with the same conversion rather than written down.
 */
#include "platform/ui/qt/dialog_builder.h"
#include "tests/support/gui_application.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

namespace {

TEST(DialogBuilder, MakesEveryKindWithItsGeometryTextAndTabOrder) {
    guiApplication();
    using ui::ControlKind;
    const ui::DialogTemplate form{
        7,
        "Probe",
        "MS Sans Serif",
        8,
        200,
        100,
        {
            {ui::IDC_STATIC, ControlKind::staticText, 0, "&Name:", 4, 4, 40, 8},
            {10, ControlKind::edit, ui::WS_TABSTOP | ui::WS_BORDER, "Wert", 48, 4, 80, 12},
            {11, ControlKind::comboBox, ui::WS_TABSTOP, "", 48, 20, 80, 60},
            {12, ControlKind::checkBox, ui::WS_TABSTOP | ui::WS_DISABLED, "&Filter", 4, 36, 60, 10},
            {13, ControlKind::progressBar, 0, "", 4, 50, 120, 10},
            {14, ControlKind::staticFrame, ui::WS_BORDER, "", 130, 4, 60, 60},
            {1, ControlKind::pushButton, ui::BS_DEFPUSHBUTTON | ui::WS_TABSTOP, "&OK", 140, 80, 50, 14},
            {15, ControlKind::edit, ui::ES_MULTILINE | ui::ES_READONLY | ui::WS_VSCROLL, "eins\r\nzwei", 4, 64, 60, 30},
            {16, ControlKind::checkBox, ui::BS_PUSHLIKE, "&Suchen", 70, 80, 50, 14},
        }};
    QWidget window;
    const ui::BuiltDialog built = ui::buildDialog(window, form);
    // Taken after buildDialog(), so that the conversion uses the font the finished window really
    // has.
    const ui::DialogUnits units(window.font());
    EXPECT_EQ(window.windowTitle(), "Probe");
    EXPECT_EQ(window.size(), units.toPixels(0, 0, 200, 100).size());
    EXPECT_EQ(built.inOrder().size(), form.controls.size());
    for (std::size_t i = 0; i < form.controls.size(); ++i) {
        const ui::ControlTemplate& c = form.controls[i];
        // inOrder() runs parallel to the template's list, so one index serves both.
        QWidget* w = built.inOrder()[i];
        const QRect expected = units.toPixels(c.x, c.y, c.width, c.height);
        if (c.kind == ControlKind::comboBox) { // one line high; the template's height is the dropped list's
            EXPECT_EQ(w->geometry(), QRect(expected.topLeft(), QSize(expected.width(), w->sizeHint().height())));
        } else {
            EXPECT_EQ(w->geometry(), expected) << i;
        }
        EXPECT_EQ(w->property("controlId").toInt(), c.id) << i;
        // IDC_STATIC is the customary id for controls that nobody looks up, so lookup by id is
        // checked for the others only.
        if (c.id != ui::IDC_STATIC) {
            EXPECT_EQ(built.control(c.id), w) << i;
        }
    }
    EXPECT_EQ(built.get<QLineEdit>(10)->text(), "Wert");
    EXPECT_NE(built.get<QComboBox>(11), nullptr);
    EXPECT_EQ(built.get<QCheckBox>(12)->text(), "&Filter"); // mnemonics carry over as they are
    EXPECT_FALSE(built.get<QCheckBox>(12)->isEnabled());
    EXPECT_NE(built.get<QProgressBar>(13), nullptr);
    EXPECT_EQ(built.get<QPushButton>(1)->text(), "&OK");
    EXPECT_TRUE(built.get<QPushButton>(1)->isDefault());
    // The label is tied to the control that follows it in the template, so its mnemonic, Alt+N,
    // moves the focus to the edit field.
    EXPECT_EQ(qobject_cast<QLabel*>(built.inOrder()[0])->buddy(), built.control(10));
    EXPECT_EQ(built.control(10)->nextInFocusChain(), built.control(11));
    // Both an unknown id and a known id asked for as the wrong type give null: control 10 exists,
    // but it is a line edit.
    EXPECT_EQ(built.control(99), nullptr);
    EXPECT_EQ(built.get<QPushButton>(10), nullptr);

    auto* multiLine = built.get<QPlainTextEdit>(15);
    ASSERT_NE(multiLine, nullptr);
    // The template's CR LF becomes a single line break in the widget, 9 characters in place of 10.
    // Copying below restores the pair.
    EXPECT_EQ(multiLine->toPlainText(), "eins\nzwei"); // two lines
    EXPECT_TRUE(multiLine->isReadOnly());
    EXPECT_TRUE(multiLine->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_EQ(multiLine->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    multiLine->selectAll();
    multiLine->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "eins\r\nzwei") << "copied with its own line breaks";
    // A check box with the push-like style is built as a checkable push button, so asking for a
    // QCheckBox under this id would give null.
    auto* pushLike = built.get<QPushButton>(16);
    ASSERT_NE(pushLike, nullptr);
    EXPECT_TRUE(pushLike->isCheckable());
    // An auto-default button takes over the Enter key in a dialog when it has the focus. This one
    // leaves Enter to the default button.
    EXPECT_FALSE(pushLike->autoDefault());
}

TEST(DialogBuilder, DialogUnitsFollowTheFont) {
    guiApplication();
    const ui::DialogUnits small(QFont("DejaVu Sans", 8)), large(QFont("DejaVu Sans", 16));
    EXPECT_GT(large.baseWidth(), small.baseWidth());
    EXPECT_GT(large.baseHeight(), small.baseHeight());
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height. Four by eight units therefore make exactly one base cell, with no rounding to allow
    // for.
    EXPECT_EQ(small.toPixels(4, 8, 4, 8),
              QRect(small.baseWidth(), small.baseHeight(), small.baseWidth(), small.baseHeight()));
}

} // namespace

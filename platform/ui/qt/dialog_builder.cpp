/*
 * Turns a dialog described as data into live Qt widgets. buildDialog sets the font first, since
 * the pixel size of a dialog unit comes from it, then walks the control table once: makeControl
 * picks the widget class by kind, and the loop applies what the kinds share, such as geometry, id,
 * enabled state, focus and tab order. The widgets are children of the window passed in, so Qt
 * deletes them with it; BuiltDialog holds plain pointers that must not be used after that.
 */
#include "platform/ui/qt/dialog_builder.h"

#include "platform/ui/qt/multi_line_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace ui {
namespace {

QWidget* makeControl(const ControlTemplate& c, QWidget& parent, const QIcon& icon, int iconSide) {
    const QString text = QString::fromUtf8(c.text);
    // Low style bits are shared between kinds: 0x0001 is the default button on a push button and
    // centring on a static text. Each is therefore tested only inside the case it belongs to.
    switch (c.kind) {
    case ControlKind::pushButton: {
        auto* button = new QPushButton(text, &parent);
        const bool isDefault = (c.style & BS_DEFPUSHBUTTON) != 0;
        button->setDefault(isDefault);
        // In a QDialog a push button is auto-default unless told otherwise, and would take over
        // the Enter key while it has the focus.
        button->setAutoDefault(isDefault);
        return button;
    }
    case ControlKind::staticText: {
        auto* label = new QLabel(&parent);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setWordWrap(true);
        // SS_RIGHT is tested first, so it wins when both bits are set.
        const Qt::Alignment across = (c.style & SS_RIGHT)    ? Qt::AlignRight
                                     : (c.style & SS_CENTER) ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
        label->setAlignment(across | Qt::AlignTop);
        return label;
    }
    case ControlKind::staticIcon: {
        auto* label = new QLabel(&parent);
        label->setPixmap(icon.pixmap(iconSide, iconSide));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::staticFrame: {
        auto* frame = new QFrame(&parent);
        frame->setFrameShape(QFrame::StyledPanel);
        return frame;
    }
    case ControlKind::edit: {
        if (c.style & ES_MULTILINE) {
            auto* edit = new MultiLineEdit(&parent);
            edit->setText(text);
            // Has to come before the interaction flags, because setReadOnly picks flags of its own
            // and would overwrite them.
            edit->setReadOnly((c.style & ES_READONLY) != 0);
            if (c.style & ES_READONLY) // still selectable and copyable
                edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            edit->setVerticalScrollBarPolicy((c.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                    : Qt::ScrollBarAlwaysOff);
            return edit;
        }
        auto* edit = new QLineEdit(text, &parent);
        edit->setReadOnly((c.style & ES_READONLY) != 0);
        return edit;
    }
    case ControlKind::comboBox:
        return new QComboBox(&parent);
    case ControlKind::listBox:
        return new QListWidget(&parent);
    case ControlKind::checkBox: {
        // The toggle is a QPushButton, so BuiltDialog::get<QCheckBox> gives null for its id.
        if (c.style & BS_PUSHLIKE) {
            auto* button = new QPushButton(text, &parent);
            button->setCheckable(true);
            button->setAutoDefault(false);
            return button;
        }
        return new QCheckBox(text, &parent);
    }
    case ControlKind::radioButton:
        return new QRadioButton(text, &parent);
    case ControlKind::groupBox:
        return new QGroupBox(text, &parent);
    case ControlKind::progressBar: {
        auto* bar = new QProgressBar(&parent);
        bar->setRange(0, 100); // the control's own default until the program sets a range
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    }
    // Reached only by a kind outside the enumerators; a bare widget keeps the result non-null for
    // buildDialog.
    return new QWidget(&parent);
}

} // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabet =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // With an alphabet 338 pixels wide, 338 / 26 is 13 and (13 + 1) / 2 gives 7, the average 6.5
    // rounded up. The lower bound of 1 keeps controls from collapsing to nothing.
    baseWidth_ = std::max(1, (alphabet / 26 + 1) / 2); // the rounded average over 52 letters
    baseHeight_ = std::max(1, metrics.height());
}

// Position and size are rounded separately, so x + width may differ by a pixel from the rounded
// sum. At a base width of 6, one unit gives 2 pixels, but two units give 3.
QRect DialogUnits::toPixels(int x, int y, int width, int height) const {
    // Adding half the divisor rounds to the nearest pixel: 7 units at a base width of 6 are (42 +
    // 2) / 4 = 11.
    const auto across = [this](int units) { return (units * baseWidth_ + 2) / 4; };
    const auto down = [this](int units) { return (units * baseHeight_ + 4) / 8; };
    return QRect(across(x), down(y), across(width), down(height));
}

// Gives null for an id that is not in the template, and for IDC_STATIC, which is never entered in
// the map.
QWidget* BuiltDialog::control(int id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

QFont dialogFont(const DialogTemplate& dialog) {
    QFont font(QString::fromUtf8(dialog.fontName), dialog.pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

BuiltDialog buildDialog(QWidget& into, const DialogTemplate& dialog, const QIcon& icon) {
    const QFont font = dialogFont(dialog);
    // The controls inherit this font, and the combo box's size hint in the loop is measured with
    // it.
    into.setFont(font);
    into.setWindowTitle(QString::fromUtf8(dialog.caption));
    const DialogUnits units(font);
    const QRect client = units.toPixels(0, 0, dialog.width, dialog.height);
    into.setFixedSize(client.size());

    BuiltDialog built;
    QWidget* previousFocusable = nullptr;
    QLabel* pendingBuddy = nullptr; // a text label's mnemonic moves focus to the next control
    for (const ControlTemplate& c : dialog.controls) {
        const QRect rect = units.toPixels(c.x, c.y, c.width, c.height);
        // The shorter side is passed for icons, so that a square icon fits the rectangle.
        QWidget* widget = makeControl(c, into, icon, std::min(rect.width(), rect.height()));
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The template's height is that of the dropped list; the box itself is one line high.
            const int boxHeight = combo->sizeHint().height();
            const int itemHeight = std::max(1, QFontMetrics(font).height());
            // For a height of 100 pixels, a box of 22 and lines of 15, the list shows 78 / 15 = 5
            // entries. A height too small for a list still gives one.
            combo->setMaxVisibleItems(std::max(1, (rect.height() - boxHeight) / itemHeight));
            widget->setGeometry(rect.x(), rect.y(), rect.width(), boxHeight);
        } else {
            widget->setGeometry(rect);
        }
        widget->setProperty("controlId", c.id);
        widget->setObjectName(QStringLiteral("control%1").arg(c.id));
        widget->setEnabled((c.style & WS_DISABLED) == 0);
        // QLabel derives from QFrame, so a static text gets its border here too. A frame that
        // already has a shape keeps it.
        if (auto* frame = qobject_cast<QFrame*>(widget);
            frame && (c.style & WS_BORDER) && frame->frameShape() == QFrame::NoFrame)
            frame->setFrameShape(QFrame::Box);
        const bool focusable = (c.style & WS_TABSTOP) != 0;
        // Without WS_TABSTOP a control takes no focus by mouse click either.
        widget->setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
        if (focusable) {
            if (previousFocusable)
                QWidget::setTabOrder(previousFocusable, widget);
            previousFocusable = widget;
            // The buddy is the next control with WS_TABSTOP, not simply the next entry, so a plain
            // label or group box in between is passed over.
            if (pendingBuddy)
                pendingBuddy->setBuddy(widget);
            pendingBuddy = nullptr;
        }
        // Comes after the buddy step, so that a label cannot become its own buddy. A second such
        // label before the next tab stop replaces the first, which then gets none.
        if (c.kind == ControlKind::staticText && c.text.find('&') != std::string::npos) {
            pendingBuddy = static_cast<QLabel*>(widget);
            pendingBuddy->setTextFormat(Qt::AutoText);
        }
        // When an id occurs twice, control() finds the later widget; both stay in inOrder_.
        if (c.id != IDC_STATIC)
            built.byId_[c.id] = widget;
        built.inOrder_.push_back(widget);
    }
    return built;
}

} // namespace ui

#pragma once
#include "platform/ui/qt/dialog_template.h"

#include <QFont>
#include <QIcon>
#include <QRect>
#include <map>

class QWidget;

namespace ui {

// Pixels per dialog unit from the dialog font: a unit is a quarter of the font's average character
// width across and an eighth of its height down.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    QRect toPixels(int x, int y, int width, int height) const;
    int baseWidth() const { return baseWidth_; }
    int baseHeight() const { return baseHeight_; }

private:
    int baseWidth_;
    int baseHeight_;
};

// The controls made from a template, by id (static controls with IDC_STATIC are kept in order too).
class BuiltDialog {
public:
    QWidget* control(int id) const;
    template <class T> T* get(int id) const { return dynamic_cast<T*>(control(id)); }
    const std::vector<QWidget*>& inOrder() const { return inOrder_; }

private:
    friend BuiltDialog buildDialog(QWidget& into, const DialogTemplate& dialog, const QIcon& icon);
    std::map<int, QWidget*> byId_;
    std::vector<QWidget*> inOrder_;
};

// The font a template names, at its size; families missing here fall back to a similar one.
QFont dialogFont(const DialogTemplate& dialog);

// Fills `into` with the template's controls in table order (which is the tab order), sizes it to
// the template's client area and captions it. Static icons show `icon`. Each control carries its id
// in the property "controlId".
BuiltDialog buildDialog(QWidget& into, const DialogTemplate& dialog, const QIcon& icon = {});

} // namespace ui

#pragma once
#include <string>
#include <vector>

// Dialogs and forms described as data, as a resource script does: sizes and positions in dialog
// units, texts in UTF-8 with their '&' mnemonics. dialog_builder.h turns a template into Qt widgets.
namespace ui {

enum class ControlKind {
    pushButton,
    staticText,
    staticIcon,
    staticFrame, // an empty framed area, e.g. for a view that draws itself
    edit,
    comboBox,
    listBox,
    checkBox,
    radioButton,
    groupBox,
    progressBar,
};

// Style bits with the platform's values; the builder honours the ones listed.
enum ControlStyle : unsigned {
    BS_DEFPUSHBUTTON = 0x0001,
    SS_CENTER = 0x0001, // static text
    SS_RIGHT = 0x0002,  // static text
    ES_MULTILINE = 0x0004,
    ES_READONLY = 0x0800,
    BS_PUSHLIKE = 0x1000, // a check box drawn as a push button
    WS_VSCROLL = 0x00200000,
    WS_TABSTOP = 0x00010000,
    WS_GROUP = 0x00020000,
    WS_DISABLED = 0x08000000,
    WS_BORDER = 0x00800000,
};

inline constexpr int IDC_STATIC = -1;

struct ControlTemplate {
    int id = IDC_STATIC;
    ControlKind kind = ControlKind::staticText;
    unsigned style = 0;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0; // dialog units; a combo box's height includes its list
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    std::string fontName;
    int pointSize = 8;
    int width = 0, height = 0; // client area, dialog units
    std::vector<ControlTemplate> controls;
};

} // namespace ui

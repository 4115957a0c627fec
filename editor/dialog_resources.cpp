/*
 * The texts and layouts of the dialogs, held as constant data. Each function builds its object on
 * the first call and then returns a reference to that same object, which stays valid until the
 * program ends. The templates hold positions, styles and captions but no behaviour; code that
 * needs a control finds it by its id.
 */
#include "editor/dialog_resources.h"

#include "editor/resource_ids.h"

#include <iterator>

using ui::ControlKind;
using ui::WS_BORDER;
using ui::WS_TABSTOP;

const ui::DialogTemplate& FormTemplate() {
    static const ui::DialogTemplate dialog{
        IDD_FORM,
        "",
        "MS Shell Dlg",
        8,
        444,
        231,
        {
            {ui::IDC_STATIC, ControlKind::staticText, 0, "&Textur:", 7, 22, 23, 8},
            {IDC_TEXTURE_COMBO, ControlKind::comboBox, ui::WS_VSCROLL | WS_TABSTOP, "", 35, 19, 120, 166},
            {IDC_PREVIEW, ControlKind::staticFrame, 0, "", 162, 5, 271, 215},
            {ui::IDC_STATIC, ControlKind::staticText, 0, "Texturdatei:", 7, 45, 38, 8},
            {IDC_CHOOSE_PICTURE, ControlKind::pushButton, WS_TABSTOP, "Aus&wählen", 50, 42, 50, 14},
            {IDC_RESET_PICTURE, ControlKind::pushButton, WS_TABSTOP, "&Zurücksetzen", 106, 42, 50, 14},
            {IDC_PICTURE_NAME, ControlKind::edit, ui::ES_READONLY | WS_BORDER | WS_TABSTOP, "", 8, 59, 147, 14},
            {IDC_FIND_TEXTURE, ControlKind::checkBox, ui::BS_PUSHLIKE | WS_TABSTOP, "Textur &finden", 8, 80, 50,
             15},
            {IDC_REFRESH, ControlKind::pushButton, WS_TABSTOP, "&Aktualisieren", 8, 135, 50, 14},
            {IDC_INSTALL, ControlKind::pushButton, WS_TABSTOP, "&Installieren", 105, 135, 50, 14},
            {IDC_HINT, ControlKind::edit, ui::ES_READONLY | WS_BORDER | WS_TABSTOP, "", 9, 206, 91, 14},
            {IDC_ROTATE, ControlKind::checkBox, WS_TABSTOP, "Bild &Drehen", 105, 208, 51, 10},
        }};
    return dialog;
}

// BS_DEFPUSHBUTTON makes OK the default button, the one that Enter presses.
const ui::DialogTemplate& AboutTemplate() {
    static const ui::DialogTemplate dialog{
        IDD_ABOUTBOX,
        "Info über Lackora",
        "MS Sans Serif",
        8,
        217,
        55,
        {
            {ui::IDC_STATIC, ControlKind::staticIcon, 0, "", 7, 8, 20, 20},
            {IDOK_BUTTON, ControlKind::pushButton, ui::BS_DEFPUSHBUTTON | ui::WS_GROUP | WS_TABSTOP, "OK", 159, 7,
             50, 14},
        }};
    return dialog;
}

// The edit is empty here; CHelpDlg::exec looks it up by IDC_HELP_TEXT and fills it, so the id has
// to stay the same in both places. There is no button, which is why CHelpDlg handles Enter itself.
const ui::DialogTemplate& HelpTemplate() {
    static const ui::DialogTemplate dialog{
        IDD_HELP,
        "Hilfe zu Lackora",
        "Microsoft Sans Serif",
        12,
        186,
        165,
        {
            {IDC_HELP_TEXT, ControlKind::edit,
             ui::ES_MULTILINE | ui::ES_READONLY | WS_BORDER | ui::WS_VSCROLL | WS_TABSTOP, "", 5, 5, 175, 155},
        }};
    return dialog;
}

// The text quotes captions of FormTemplate such as "Auswählen" and "Installieren", so a renamed
// button has to be renamed here too.
const std::string& HelpText() {
    static const std::string text = [] {
        // Neighbouring literals without a comma between them form one line, and a comma ends it. A
        // forgotten comma therefore joins two lines without an error.
        const char* const lines[] = {
            "1. Modellauswahl",
            "Über \"Datei\"->\"Öffnen\" wird die Body-Datei (*.body) des zu bearbeitenden Modelles gewählt. In "
            "der Body-Datei stehen alle relevanten Informationen für Lackora zum Modell.",
            "",
            "2. Vorschau",
            "Die Vorschau kann mit der linken Maustaste verschoben werden, mit der rechten Maustaste wird "
            "Nah/Fern gesteuert. Ist \"Bild drehen\" aktiviert, so wird mit der linken Maustaste die Vorschau "
            "gedreht. Wird der Cursor ins Feld \"Drehen mit Cursortasten\" gesetzt, kann das Vorschaubild über "
            "die Pfeiltasten gedreht werden.",
            "",
            "3. Textur Verändern",
            "Die im Anzeigefeld unter \"Texturdatei:\" angegebene Bilddatei kann jetzt mit einem externen "
            "Bildbearbeitungsprogramm bearbeitet werden. Über \"Auswählen\" kann eine neue Bilddatei gewählt "
            "werden, z.B. falls beim Starten noch keine gewählt wurde. Zulässige Bildformate sind: Bmp, Png, Jpg "
            "und Tga. Mit \"Zurücksetzen\" wird die zur Zeit aktuelle Bilddatei (DDS-Datei) in der Vorschau "
            "verwendet.",
            "Hat das Modell mehrere Texturen, kann über \"Textur finden\" die aktuell zu verändernde Textur "
            "ausgeblendet werden, dies erleichtert die Suche nach ihr.",
            "Über \"Aktualisieren\" werden die Änderungen an der Bilddatei im Vorschaufenster dargestellt.",
            "",
            "4. Installation",
            "Über \"Installieren\" wird die Textur ins DDS-Format übertragen und mit dem richtigen Dateinamen "
            "installiert. Anschliessend wird automatisch der \"Ruvinda.exe\" im Modellverzeichnis gestartet.",
        };
        std::string joined;
        // The break goes before each line but the first, so none trails at the end. An empty entry
        // gives a blank line: "A", "", "B" becomes A, two CR LF pairs, then B.
        for (std::size_t i = 0; i < std::size(lines); ++i)
            joined += (i == 0 ? "" : "\r\n") + std::string(lines[i]);
        return joined;
    }();
    return text;
}

/*
 * Keeps the program's German message texts and carries them to the screen. A caller names a text
 * by its id, FormatString looks it up through LoadString and fills in file names or reasons, and
 * ShowMessage hands the finished text to the message box under the application's name. The table
 * is constant, so nothing here changes between calls.
 */
#include "installer/string_table.h"

#include "platform/ui/message_box.h"

namespace {

struct StringEntry {
    unsigned id;
    std::string_view text;
};

// Rows may stand in any order because the search goes by id. The order of the "%s" marks within a
// text does matter: the first one takes the first argument.
constexpr StringEntry stringTable[] = {
    {IDS_ABOUTBOX, "Inf&o über Ruvinda..."},
    {IDS_SIMULATOR_MISSING,
     "Das Programm Vantrel ist auf diesem System nicht installiert. Der Vorgang wird abgebrochen."},
    {IDS_INSTALL_FAILED, "Die Installation konnte nicht korrekt durchgeführt werden."},
    {IDS_INSTALL_SUCCEEDED, "Installation erfolgreich abgeschlossen."},
    {IDS_COPY_FAILED,
     "Das Kopieren der Datei %s nach %s schlägt fehl. Diese Fehler tritt auch auf, wenn eine "
     "Schreibschutz aktiviert ist."},
    {IDS_TARGET_NEWER,
     "Die Datei:\n\n%s\n\nist neuer als diejenige welche sie ersetzen soll:\n\n%s.\n\nEs wird "
     "empfohlen, die vorhandene Datei beizubehalten. \n\nSoll die vorhandene Datei beibehalten "
     "werden?"},
    {IDS_UNINSTALL, "Deinstallieren"},
    {IDS_UNINSTALL_CONFIRM,
     "Die letzte Installation des Modells aus %s wird rückgängig gemacht. Dateien, die seither verändert "
     "wurden, bleiben erhalten.\n\nSoll das Modell deinstalliert werden?"},
    {IDS_NOT_INSTALLED,
     "Für das Modell aus %s ist keine Installation verzeichnet. Der Vorgang wird abgebrochen."},
    {IDS_UNINSTALL_FAILED, "Die Deinstallation konnte nicht korrekt durchgeführt werden."},
    {IDS_UNINSTALL_SUCCEEDED, "Deinstallation erfolgreich abgeschlossen."},
    {IDS_KEPT_CHANGED,
     "Folgendes wurde seit der Installation verändert und bleibt erhalten:\n\n%s"},
    {IDS_RESTORE_FAILED,
     "Das Zurücksetzen der Datei %s schlägt fehl. Dieser Fehler tritt auch auf, wenn ein Schreibschutz "
     "aktiviert ist."},
    {IDS_JOURNAL_REFUSED,
     "Das Installationsprotokoll %s ist ungültig (%s). Es wird nichts verändert."},
    {IDS_LIST_LOCKED,
     "Die Texturliste %s wird von einer anderen Installation bearbeitet. Die Texturen des Modells werden "
     "nicht eingetragen."},
};

} // namespace

std::string_view LoadString(unsigned id) {
    for (const StringEntry& entry : stringTable)
        if (entry.id == id)
            return entry.text;
    // An unknown id gives an empty view, so FormatString returns an empty string for it.
    return {};
}

// Only the format is scanned, never the inserted arguments, so a path that itself contains "%s"
// arrives unchanged. A text with a single mark, such as IDS_KEPT_CHANGED, ignores the second
// argument.
std::string FormatString(unsigned id, std::string_view first, std::string_view second) {
    const std::string_view format = LoadString(id);
    const std::string_view arguments[] = {first, second};
    std::string out;
    std::size_t used = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A third "%s", or a '%' followed by anything else, is copied as it stands.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && used < 2) {
            out += arguments[used++];
            // Steps onto the 's'; the loop's own increment then passes it.
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

int ShowMessage(QWidget* owner, std::string_view text, unsigned style) {
    const unsigned buttons = style & 0x0F;
    // An icon is chosen only when the caller's style names none, so an explicit icon wins.
    if ((style & 0xF0) == 0)
        style |= buttons == ui::MB_YESNO || buttons == ui::MB_YESNOCANCEL ? ui::MB_ICONQUESTION
                                                                          : ui::MB_ICONEXCLAMATION;
    return ui::messageBox(owner, text, applicationName, style);
}

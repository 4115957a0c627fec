#include "editor/app_doc.h"

#include "editor/model/show_warning.h"
#include "platform/ui/message_box.h"
#include "platform/win/file_system.h"

bool CAppDoc::OnOpenDocument(const std::string& path) {
    // Only a regular file is opened: a FIFO or device would block or never end.
    if (!win::canOpenForReading(path)) {
        ui::messageBox(nullptr, "Die Datei \"" + pathForMessage(path) + "\" kann nicht geöffnet werden.",
                       "Lackora", ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

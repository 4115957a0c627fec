#include "editor/app_doc.h"

#include "editor/model/show_warning.h"
#include "platform/ui/message_box.h"
#include "platform/win/file_system.h"

#include <cstdio>

bool CAppDoc::OnOpenDocument(const std::string& path) {
    // Only a regular file is opened: a FIFO or device would block or never end.
    std::FILE* file = win::fileExists(path) ? win::openFile(path, "rb") : nullptr;
    if (!file) {
        ui::messageBox(nullptr, "Die Datei \"" + pathForMessage(path) + "\" kann nicht geöffnet werden.",
                       "Lackora", ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return false;
    }
    std::fclose(file);
    return true;
}

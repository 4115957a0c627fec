/*
 * Builds the German warning that names the damaged file and shows it.
 */
#include "editor/model/damaged_file.h"

#include "editor/model/show_warning.h"

#include <string>

void warnDamagedFile(std::string_view path) {
    showWarning("Datei " + pathForMessage(path) + " ist unvollständig oder beschädigt!\n");
}

#pragma once
#include <QStringList>
#include <string_view>

namespace ui {

// "Name|*.a;*.b|Name|*.c|" in Qt's form: "Name (*.a *.b)" per entry.
QStringList qtNameFilters(std::string_view filter);

// Installs the platform's file-open dialog as the handler of fileOpenDialog (QApplication must exist).
void installQtFileDialog();

} // namespace ui

/*
 * Shows Qt's file dialog for a request and returns the chosen path as UTF-8. installQtFileDialog
 * registers showQtFileDialog as the handler, and qtNameFilters translates the request's filter
 * string into Qt's list on each call.
 */
#include "platform/ui/qt/qt_file_dialog.h"

#include "platform/ui/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace ui {
namespace {

std::optional<std::string> showQtFileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(request.owner);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The names carry their own pattern text ("Lackora-Modelle (*.Body)"); the patterns Qt adds for
    // matching stay out of sight.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(qtNameFilters(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (!request.initialName.empty()) {
        const QFileInfo initial(QString::fromStdString(request.initialName));
        // A bare file name resolves against the current directory, so the dialog opens there.
        dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    }
    // Cancelling and closing the dialog both end here, without a path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

} // namespace

QStringList qtNameFilters(std::string_view filter) {
    const QStringList parts = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split('|');
    QStringList filters;
    // Parts are taken in pairs of name and patterns. "A|*.a|" splits into three parts, the last
    // one empty; the pair at 0 is used, and at 2 the condition 3 < 3 ends the loop.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // An empty name or pattern ends the list, so entries after it are dropped.
        if (parts[i].isEmpty() || parts[i + 1].isEmpty())
            break; // the closing "||"
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        filters << parts[i] + " (" + patterns + ")";
    }
    return filters;
}

void installQtFileDialog() { setFileDialogHandler(showQtFileDialog); }

} // namespace ui

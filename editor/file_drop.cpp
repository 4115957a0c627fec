/*
 * Sorts a drop by its count, then folder, then extension; a default FileDrop is a refusal.
 */
#include "editor/file_drop.h"

#include <QFileInfo>

FileDrop classifyFileDrop(const QList<QUrl>& urls, bool overForm) {
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QString path = urls.front().toLocalFile();
    const QFileInfo file(path);
    if (file.isDir())
        return {};
    // Only what follows the last dot counts: "car.old.BODY" gives "body".
    const QString extension = file.suffix().toLower();
    if (extension == "body" || extension == "gsb" || extension == "mod2")
        return {FileDrop::Model, path.toStdString()};
    if (overForm)
        return {FileDrop::Picture, path.toStdString()};
    return {};
}

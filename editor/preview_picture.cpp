/*
 * Encodes the picture as PNG in memory first, so a null picture or a failed conversion or encoding
 * returns false before path is touched.
 */
#include "editor/preview_picture.h"

#include "platform/win/file_system.h"

#include <QBuffer>

bool writePreviewPng(const QImage& picture, const std::string& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) ||
        !picture.convertToFormat(QImage::Format_RGB888).save(&buffer, "PNG"))
        return false;
    return win::writeFileAtomic(path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

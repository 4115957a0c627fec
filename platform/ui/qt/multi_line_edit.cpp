/*
 * Keeps bare line feeds inside the widget and converts at its edges, on setText and on copy.
 */
#include "platform/ui/qt/multi_line_edit.h"

#include <QMimeData>
#include <QTextDocumentFragment>

void MultiLineEdit::setText(const QString& text) {
    setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Offers plain text only; the caller takes over the returned object.
QMimeData* MultiLineEdit::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(textCursor().selection().toPlainText().replace('\n', QStringLiteral("\r\n")));
    return data;
}

#pragma once
#include <QPlainTextEdit>

// A multi-line edit whose text has CR LF line breaks, as the platform's edit control holds it:
// setText takes them and a copy gives them back.
class MultiLineEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    void setText(const QString& text);

protected:
    QMimeData* createMimeDataFromSelection() const override;
};

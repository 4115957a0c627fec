/*
 * Loads Qt's German catalogue from Qt's own translations folder and installs it in the
 * application.
 */
#include "platform/ui/qt/german_qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace ui {

std::unique_ptr<QTranslator> installGermanQtTexts() {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    // The application does not take ownership; destroying the translator removes it again.
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

} // namespace ui

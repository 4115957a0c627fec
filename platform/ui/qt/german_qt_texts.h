#pragma once
#include <QTranslator>
#include <memory>

namespace ui {

// Qt's own German texts, so that standard buttons and dialogs speak German ("Ja", "Nein",
// "Abbrechen", the file dialog) as the system's German dialogs do. Installed into the application
// while the returned translator lives; nothing when the translation is not there.
std::unique_ptr<QTranslator> installGermanQtTexts();

} // namespace ui

#pragma once
#include <QTranslator>
#include <memory>

// Qt's own German texts, so that the message boxes answer with "Ja" and "Nein" as the system's
// German boxes do. Installed into the application; nothing when the translation is not there.
std::unique_ptr<QTranslator> InstallGermanQtTexts();

/*
 * Constant tables for the menu, the keyboard shortcuts and the prompts, tied together by command
 * ids.
 */
#include "editor/frame_resources.h"

#include "editor/resource_ids.h"

// An empty {} item has no text and so is a separator. The two booleans are checkable and checked:
// automatic refresh starts switched on, the compressed view off.
const std::vector<Menu>& MainMenu() {
    static const std::vector<Menu> menu{
        {"&Datei", {{"&Öffnen", ID_FILE_OPEN}, {"Vorschau &speichern...", ID_SAVE_PREVIEW}, {}, {"&Beenden", ID_APP_EXIT}}},
        {"&Ansicht",
         {{"Komprimiert anzeigen", ID_COMPRESSED_VIEW, true, false},
          {"Automatisch aktualisieren", ID_AUTO_REFRESH, true, true}}},
        {"?", {{"&Über Lackora", ID_APP_ABOUT}, {"&Hilfe", ID_SHOW_HELP}}},
    };
    return menu;
}

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter with a keypad
// modifier, hence two sequences for one command.
const std::vector<Accelerator>& Accelerators() {
    static const std::vector<Accelerator> table{
        {{QKeySequence(Qt::Key_F1)}, ID_HELP},
        {{QKeySequence(Qt::SHIFT | Qt::Key_F1)}, ID_CONTEXT_HELP},
        {{QKeySequence(Qt::Key_F2)}, ID_CHOOSE_DEVICE},
        // Enter on either part of the keyboard
        {{QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, Qt::Key_Enter))},
         ID_TOGGLE_FULLSCREEN},
    };
    return table;
}

std::string CommandPrompt(int command) {
    switch (command) {
    case ID_SHOW_HELP:
        return "Hilfetext anzeigen";
    case ID_FILE_OPEN:
        return "Datei öffnen";
    case ID_SAVE_PREVIEW:
        return "Vorschau als PNG-Datei speichern";
    default:
        return {};
    }
}

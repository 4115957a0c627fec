#pragma once
#include "platform/ui/qt/dialog_template.h"

#include <string>

// Lackora's dialogs: 102 the form, 201 the about box, 203 the help window.
const ui::DialogTemplate& FormTemplate();
const ui::DialogTemplate& AboutTemplate();
const ui::DialogTemplate& HelpTemplate();

// The help window's text, lines joined by CR LF.
const std::string& HelpText();

#pragma once
#include "editor/model/diagnostics.h"
#include "platform/ui/message_box.h"

// Readers report through message boxes and diagnostic lines; a fuzz run drops both.
inline void quietReaders() {
    static const bool installed = [] {
        ui::setMessageBoxHandler([](const ui::MessageRequest&) { return static_cast<int>(ui::IDOK); });
        setDiagnosticsSink([](std::string_view) {});
        return true;
    }();
    (void)installed;
}

#pragma once
#include <string>
#include <string_view>

class QWidget;

// Ruvinda's string table (UTF-8) and the caption of its messages.
enum StringId : unsigned {
    IDS_ABOUTBOX = 101,
    IDS_SIMULATOR_MISSING = 102,
    IDS_INSTALL_FAILED = 103,
    IDS_INSTALL_SUCCEEDED = 104,
    IDS_COPY_FAILED = 105,
    IDS_TARGET_NEWER = 106,
    IDS_UNINSTALL = 107,
    IDS_UNINSTALL_CONFIRM = 108,
    IDS_NOT_INSTALLED = 109,
    IDS_UNINSTALL_FAILED = 110,
    IDS_UNINSTALL_SUCCEEDED = 111,
    IDS_KEPT_CHANGED = 112,
    IDS_RESTORE_FAILED = 113,
    IDS_JOURNAL_REFUSED = 114,
    IDS_LIST_LOCKED = 115,
};

inline constexpr std::string_view applicationName = "Ruvinda";

// The text of a string id; empty for an unknown id.
std::string_view LoadString(unsigned id);
// The text with its "%s" placeholders replaced by the arguments in order.
std::string FormatString(unsigned id, std::string_view first, std::string_view second);

// Shows a message through the message seam as the framework's message box does: the application's
// name as caption, an exclamation mark for OK and a question mark for Yes/No. Returns the answer.
int ShowMessage(QWidget* owner, std::string_view text, unsigned style);

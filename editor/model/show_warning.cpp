/*
 * Shows a reader's warning in a message box, cut to the buffer size at a character boundary.
 */
#include "editor/model/show_warning.h"

#include "platform/ui/message_box.h"
#include "platform/win/native_path.h"

namespace {

constexpr std::size_t messageBufferSize = 1024;

// Cuts at most maxBytes bytes without splitting a UTF-8 sequence.
std::string_view cutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    // text[end] is the first byte left out. While it is a continuation byte, the cut lies inside a
    // character and moves back.
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

void showWarning(std::string_view text) {
    ui::messageBox(nullptr, cutUtf8(text, messageBufferSize - 1), "", ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

std::string pathForMessage(std::string_view heldPath) {
    return win::toNative(heldPath);
}

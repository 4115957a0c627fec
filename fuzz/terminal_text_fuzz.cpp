#include "platform/base/terminal_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Whatever comes in, what goes to the terminal holds no control byte but line feed and tab, and no
// byte of a C1 control; every byte that is not kept stands as four.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string shown = escapeForTerminal(std::string_view(reinterpret_cast<const char*>(data), size));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(shown[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
            std::abort();
        if (c == 0xC2 && i + 1 < shown.size() && static_cast<std::uint8_t>(shown[i + 1]) < 0xA0)
            std::abort();
    }
    if (shown.size() < size || (shown.size() - size) % 3 != 0)
        std::abort();
    return 0;
}

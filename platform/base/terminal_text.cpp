/*
 * Builds the output in one pass: printableSequence measures the sequence at each position, and
 * escapeForTerminal either appends it whole or writes only its first byte as \xHH and tries again
 * one byte later.
 */
#include "platform/base/terminal_text.h"

#include <cstdint>

namespace {

// The length of the well-formed UTF-8 sequence at text[i] that is no control character; 0 otherwise.
std::size_t printableSequence(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t c = byte(i);
    if (c < 0x80)
        return (c >= 0x20 && c != 0x7F) || c == '\n' || c == '\t' ? 1 : 0;
    const std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                               : c >= 0xE0 && c <= 0xEF ? 3
                               : c >= 0xF0 && c <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or four
    // bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    std::uint32_t code = c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by length; a smaller code is an overlong form, such as E0 80 80 for zero.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool control = code >= 0x80 && code <= 0x9F;
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < least[length] || code > 0x10FFFF || control || surrogate ? 0 : length;
}

} // namespace

std::string escapeForTerminal(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = printableSequence(text, i)) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        const auto c = static_cast<std::uint8_t>(text[i++]);
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 0x0F];
    }
    return out;
}

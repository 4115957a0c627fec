/*
 * Brings text of either encoding to UTF-8. toUtf8 first tests the whole text with isValidUtf8 and
 * returns it unchanged if it passes; otherwise it reads each byte as a Windows-1252 character and
 * encodes it through appendUtf8. The choice is made for the text as a whole, so one malformed
 * sequence makes every byte count as Windows-1252.
 */
#include "platform/win/codepage.h"

#include <array>
#include <cstdint>

namespace win {
namespace {

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<std::uint8_t>(s[i]);
        size_t follow = 0;
        // The smallest code that needs this length. Overlong forms fall below it: C0 80 decodes to
        // 0, less than 0x80.
        std::uint32_t min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            follow = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3;
            min = 0x10000;
        } else {
            return false;
        }
        // The last byte of the sequence is at i + follow, so a sequence cut off by the end is
        // rejected before it is read.
        if (i + follow >= s.size())
            return false;
        // The mask leaves the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes. C3 A4 gives 3, then (3 << 6) | 0x24 = 0xE4.
        std::uint32_t code = c & (0x3F >> follow);
        for (size_t k = 1; k <= follow; ++k) {
            const auto f = static_cast<std::uint8_t>(s[i + k]);
            if ((f & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (f & 0x3F);
        }
        // Surrogate halves are not characters of their own and are invalid in UTF-8.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += follow + 1;
    }
    return true;
}

// Code points of 0x80..0x9F in Windows-1252; the five undefined bytes map to themselves.
constexpr std::array<std::uint16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

// Three bytes are the longest form written: 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string toUtf8(std::string_view heldText) {
    if (isValidUtf8(heldText))
        return std::string(heldText);
    std::string out;
    out.reserve(heldText.size() * 2);
    for (char ch : heldText) {
        const auto c = static_cast<std::uint8_t>(ch);
        // Outside 0x80..0x9F a Windows-1252 byte equals its code point.
        appendUtf8(out, c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : c);
    }
    return out;
}

} // namespace win

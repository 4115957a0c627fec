/*
 * Two commands that work without a window: one converts a picture to a DDS file, the other prints
 * a picture's size and format. Each checks its command line first and returns 2 before touching a
 * picture if that is wrong. The conversion collects its options in a TextureEntry and leaves the
 * work to convertPicture, whose result is turned into a message and an exit code.
 */
#include "editor/convert_command.h"
#include "editor/command_line.h"
#include "editor/texture_conversion.h"
#include "platform/base/terminal_text.h"
#include "platform/d3d/format_info.h"
#include "platform/d3dx/image_info.h"
#include "platform/win/native_path.h"
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace {

int wrongCall(std::string_view why) {
    return wrongCommandCall("--convert", why);
}

// The whole text has to be a number: for "12a" from_chars succeeds but stops at the a, so end is
// not the end of the text and the call fails. An empty text fails as well. In base 16 a 0x prefix
// is not accepted.
template <typename T> bool parseNumber(std::string_view text, T& value, int base) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::string formatName(d3d::Format format) {
    if (const d3d::FormatInfo* info = d3d::formatInfo(format))
        return std::string(info->name);
    // A format without a table entry is still reported, as its decimal number.
    return std::to_string(static_cast<std::uint32_t>(format));
}

} // namespace

int runConvertCommand(std::span<char* const> arguments) {
    TextureEntry entry;
    std::optional<std::string_view> picture;
    std::optional<std::string> target;
    std::optional<std::string_view> format;
    const std::vector<CommandArgument> given = commandArguments(arguments);
    // Options and the picture may come in any order. A repeated option overrides the earlier one,
    // but a second picture is refused.
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::string_view argument = given[i].text;
        if (!given[i].isOption) {
            if (picture)
                return wrongCall(notTaken(given[i]));
            picture = argument;
        } else if (argument != "--to" && argument != "--format" && argument != "--transparency" &&
                   argument != "--key") {
            return wrongCall(notTaken(given[i]));
        } else if (i + 1 == given.size()) {
            // Tested before the next branch advances i, which would otherwise read past the end of
            // given.
            return wrongCall(std::string(argument) + " needs a value");
        } else if (const std::string_view value = given[++i].text; argument == "--to") {
            // The ++i in the condition above has already consumed the value, so a value that looks
            // like an option is still taken as a value.
            target = win::fromNative(value);
        } else if (argument == "--format") {
            format = value;
        } else if (argument == "--transparency") {
            if (!parseNumber(value, entry.transparency, 10))
                return wrongCall("--transparency is a decimal number");
        } else if (value.size() != 6 || !parseNumber(value, entry.transColour, 16)) {
            // The length is checked as well, since parseNumber alone would take "FFF". "FF8000"
            // becomes 0xFF8000, that is 16744448.
            return wrongCall("--key is RRGGBB in hexadecimal");
        }
    }
    if (!picture)
        return wrongCall("no PICTURE");
    entry.file = win::fromNative(*picture);
    if (!target)
        return wrongCall("no --to OUT.dds");
    switch (convertPicture(entry, nullptr, *target, format)) {
    case ConversionResult::converted:
        return 0;
    case ConversionResult::unreadablePicture:
        std::fprintf(stderr, "lackora: cannot read the picture %s\n", escapeForTerminal(*picture).c_str());
        return 1;
    case ConversionResult::pictureTooLarge:
        std::fprintf(stderr,
                     "lackora: the picture %s is larger than %u pixels on a side, which is the most a "
                     "conversion takes\n",
                     escapeForTerminal(*picture).c_str(), static_cast<unsigned>(kMaxConversionSide));
        return 1;
    case ConversionResult::outOfMemory:
        std::fprintf(stderr, "lackora: not enough memory to convert %s\n", escapeForTerminal(*picture).c_str());
        return 1;
    case ConversionResult::writeFailed:
        // The target was stored in converted form, so it is turned back into a native path for the
        // message.
        std::fprintf(stderr, "lackora: cannot write %s\n", escapeForTerminal(win::toNative(*target)).c_str());
        return 1;
    }
    // Reached only for a result that the switch does not name; it counts as a failure.
    return 1;
}

int runImageInfoCommand(std::span<char* const> arguments) {
    const std::optional<std::string_view> picture = readOnePath("--image-info", arguments);
    if (!picture)
        return 2;
    d3dx::ImageInfo info;
    if (d3d::failed(d3dx::getImageInfoFromFile(win::fromNative(*picture), &info))) {
        std::fprintf(stderr, "lackora: cannot read the picture %s\n", escapeForTerminal(*picture).c_str());
        return 1;
    }
    // ordered_json keeps width, height, format in this order; plain json would sort the keys.
    const nlohmann::ordered_json json{
        {"width", info.width}, {"height", info.height}, {"format", formatName(info.format)}};
    std::printf("%s\n", json.dump().c_str());
    return 0;
}

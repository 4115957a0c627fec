#include "editor/convert_command.h"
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

constexpr const char* kConvertUsage =
    "usage: lackora --convert PICTURE --to OUT.dds [--format TEXT] [--transparency N] [--key RRGGBB]\n";

int usage(const char* text) {
    std::fputs(text, stderr);
    return 2;
}

template <typename T> bool parseNumber(std::string_view text, T& value, int base) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::string formatName(d3d::Format format) {
    if (const d3d::FormatInfo* info = d3d::formatInfo(format))
        return std::string(info->name);
    return std::to_string(static_cast<std::uint32_t>(format));
}

} // namespace

int runConvertCommand(std::span<char* const> arguments) {
    if (arguments.empty() || std::string_view(arguments[0]).starts_with("--"))
        return usage(kConvertUsage);
    TextureEntry entry;
    entry.file = win::fromNative(arguments[0]);
    std::optional<std::string> target;
    std::optional<std::string_view> format;
    for (std::size_t i = 1; i < arguments.size(); i += 2) {
        const std::string_view option = arguments[i];
        if (i + 1 >= arguments.size())
            return usage(kConvertUsage);
        const std::string_view value = arguments[i + 1];
        if (option == "--to") {
            target = win::fromNative(value);
        } else if (option == "--format") {
            format = value;
        } else if (option == "--transparency") {
            if (!parseNumber(value, entry.transparency, 10))
                return usage(kConvertUsage);
        } else if (option == "--key") {
            if (value.size() != 6 || !parseNumber(value, entry.transColour, 16))
                return usage(kConvertUsage);
        } else {
            return usage(kConvertUsage);
        }
    }
    if (!target)
        return usage(kConvertUsage);
    switch (convertPicture(entry, nullptr, *target, format)) {
    case ConversionResult::converted:
        return 0;
    case ConversionResult::unreadablePicture:
        std::fprintf(stderr, "lackora: cannot read the picture %s\n", escapeForTerminal(arguments[0]).c_str());
        return 1;
    case ConversionResult::pictureTooLarge:
        std::fprintf(stderr,
                     "lackora: the picture %s is larger than %u pixels on a side, which is the most a "
                     "conversion takes\n",
                     escapeForTerminal(arguments[0]).c_str(), static_cast<unsigned>(kMaxConversionSide));
        return 1;
    case ConversionResult::outOfMemory:
        std::fprintf(stderr, "lackora: not enough memory to convert %s\n", escapeForTerminal(arguments[0]).c_str());
        return 1;
    case ConversionResult::writeFailed:
        std::fprintf(stderr, "lackora: cannot write %s\n", escapeForTerminal(win::toNative(*target)).c_str());
        return 1;
    }
    return 1;
}

int runImageInfoCommand(std::span<char* const> arguments) {
    if (arguments.size() != 1)
        return usage("usage: lackora --image-info PICTURE\n");
    d3dx::ImageInfo info;
    if (d3d::failed(d3dx::getImageInfoFromFile(win::fromNative(arguments[0]), &info))) {
        std::fprintf(stderr, "lackora: cannot read the picture %s\n", escapeForTerminal(arguments[0]).c_str());
        return 1;
    }
    const nlohmann::ordered_json json{
        {"width", info.width}, {"height", info.height}, {"format", formatName(info.format)}};
    std::printf("%s\n", json.dump().c_str());
    return 0;
}

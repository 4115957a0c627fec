/*
 * Splits path strings at the last backslash and the last dot, purely as text. The extension
 * functions share extensionDot, so a dot in a directory name never counts as the start of an
 * extension.
 */
#include "editor/model/path_helpers.h"

namespace {

std::size_t fileNameStart(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Position of the extension's dot, or npos when the file name has none.
std::size_t extensionDot(std::string_view path) {
    // In "a.b\c" the dot is at 1 and the file name starts at 4, so there is no extension.
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos || dot < fileNameStart(path) ? std::string_view::npos : dot;
}

} // namespace

std::string dirOf(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? std::string(".") : std::string(path.substr(0, slash));
}

std::string fileNameOf(std::string_view path) {
    return std::string(path.substr(fileNameStart(path)));
}

std::string extensionOf(std::string_view path) {
    const std::size_t dot = extensionDot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string stripExtension(std::string_view path) {
    // Without an extension the length is npos, and substr keeps the whole path.
    return std::string(path.substr(0, extensionDot(path)));
}

std::string baseNameOf(std::string_view path) {
    return fileNameOf(stripExtension(path));
}

/*
 * Recognises Qt's command-line options by fixed tables and builds the argument array for
 * QApplication. qtOptionLength tells how many arguments belong to an option, and QtArguments owns
 * the strings that its pointers refer to.
 */
#include "platform/ui/qt/qt_options.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace ui {

namespace {

// Those of QGuiApplication and QApplication as Qt documents them, X11's included.
constexpr std::string_view withValue[] = {
    "-platform",        "-platformpluginpath", "-platformtheme", "-plugin",
    "-qwindowgeometry", "-qwindowicon",        "-qwindowtitle",  "-session",
    "-display",         "-geometry",           "-style",         "-stylesheet"};
constexpr std::string_view alone[] = {"-reverse", "-widgetcount"};
constexpr std::string_view valueAfterEquals[] = {"-style=", "-stylesheet=", "-qmljsdebugger="};

} // namespace

// "-style" gives 2 and "-style=fusion" gives 1. Whether a value really follows is not known here,
// so the caller must check for the end of its arguments.
std::size_t qtOptionLength(std::string_view argument) {
    if (std::ranges::find(withValue, argument) != std::end(withValue))
        return 2;
    if (std::ranges::find(alone, argument) != std::end(alone))
        return 1;
    const auto prefixed = [argument](std::string_view prefix) { return argument.starts_with(prefix); };
    return std::ranges::any_of(valueAfterEquals, prefixed) ? 1 : 0;
}

QtArguments::QtArguments(std::string program, const std::vector<std::string>& options) {
    strings_.push_back(std::move(program));
    strings_.insert(strings_.end(), options.begin(), options.end());
    // Pointers are taken only once strings_ is complete, because a growing vector may move its
    // strings and leave earlier pointers dangling.
    for (std::string& text : strings_)
        pointers_.push_back(text.data());
    // argv ends with a null pointer that argc does not count.
    pointers_.push_back(nullptr);
    count_ = static_cast<int>(strings_.size());
}

} // namespace ui

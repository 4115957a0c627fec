#include "editor/combo_box_state.h"

#include "platform/base/ascii_case.h"

#include <algorithm>

int ComboBoxState::addItem(std::string_view text) {
    const auto at =
        std::upper_bound(items_.begin(), items_.end(), text, [](std::string_view a, const std::string& b) {
            return compareIgnoringCase(a, b) < 0;
        });
    const int index = static_cast<int>(at - items_.begin());
    items_.insert(at, std::string(text));
    if (current_ >= index)
        ++current_;
    return index;
}

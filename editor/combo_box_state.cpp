/*
 * Keeps the list sorted while names arrive singly or in bulk, with one comparison for both ways so
 * that they give the same order.
 */
#include "editor/combo_box_state.h"

#include "platform/base/ascii_case.h"

#include <algorithm>

namespace {

bool sortsBefore(std::string_view a, std::string_view b) {
    return compareIgnoringCase(a, b) < 0;
}

} // namespace

int ComboBoxState::addItem(std::string_view text) {
    // upper_bound lands behind equal names: "body" added to "Body", "wheel" gets index 1.
    const auto at = std::upper_bound(items_.begin(), items_.end(), text, sortsBefore);
    const int index = static_cast<int>(at - items_.begin());
    items_.insert(at, std::string(text));
    // A selection at or behind the new place moves along with its item.
    if (current_ >= index)
        ++current_;
    return index;
}

void ComboBoxState::addItems(std::vector<std::string> texts) {
    // Equal names keep their order: the ones already listed first, then the new ones as given.
    std::stable_sort(texts.begin(), texts.end(), sortsBefore);
    const std::size_t before = items_.size();
    items_.insert(items_.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
    // Both halves must already be sorted here.
    std::inplace_merge(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(before), items_.end(),
                       sortsBefore);
    current_ = -1;
}

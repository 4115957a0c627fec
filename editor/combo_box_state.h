#pragma once
#include <string>
#include <string_view>
#include <vector>

// What the texture combo box shows: a sorted list (ASCII letters compared without case, equal
// names in the order they were added), the current selection and whether it is enabled.
class ComboBoxState {
public:
    void clear() {
        items_.clear();
        current_ = -1;
    }
    // Inserts at its sorted place; returns the index.
    int addItem(std::string_view text);
    // Adds many at once, each where addItem would put it, in n log n rather than n squared; the
    // selection is cleared.
    void addItems(std::vector<std::string> texts);
    void setCurrent(int index) { current_ = index >= 0 && index < count() ? index : -1; }

    int current() const { return current_; }
    int count() const { return static_cast<int>(items_.size()); }
    const std::string& item(int index) const { return items_[static_cast<std::size_t>(index)]; }
    const std::vector<std::string>& items() const { return items_; }

    bool enabled = false;

private:
    std::vector<std::string> items_;
    int current_ = -1;
};

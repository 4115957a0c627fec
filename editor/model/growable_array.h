#pragma once
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

// A list that grows by a fixed step, or to exactly the needed size when one step is not enough.
// Running out of memory throws std::bad_alloc.
template <typename T> class GrowableArray {
public:
    explicit GrowableArray(std::size_t growStep) : growStep_(growStep == 0 ? 1 : growStep) {}

    std::size_t size() const { return items_.size(); }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return items_.empty(); }

    T& operator[](std::size_t index) { return items_[index]; }
    const T& operator[](std::size_t index) const { return items_[index]; }
    T* begin() { return items_.data(); }
    T* end() { return items_.data() + items_.size(); }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + items_.size(); }

    // Inserts copies of elements[0..count) at index; an index past the end or a negative one appends.
    // Returns the index of the first inserted element.
    std::size_t insert(std::ptrdiff_t index, const T* elements, std::size_t count) {
        const std::size_t at = insertionPoint(index);
        growFor(count);
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), elements, elements + count);
        return at;
    }

    // Inserts count value-initialised elements at index.
    std::size_t insert(std::ptrdiff_t index, std::size_t count) {
        const std::size_t at = insertionPoint(index);
        growFor(count);
        items_.resize(items_.size() + count);
        std::rotate(items_.begin() + static_cast<std::ptrdiff_t>(at),
                    items_.end() - static_cast<std::ptrdiff_t>(count), items_.end());
        return at;
    }

    // Appends count elements, each value-initialised and then handed to fill; growth as for insert.
    template <typename Fill> void appendFilled(std::size_t count, Fill fill) {
        growFor(count);
        for (std::size_t i = 0; i < count; ++i)
            fill(items_.emplace_back());
    }

    std::size_t append(T element) {
        growFor(1);
        items_.push_back(std::move(element));
        return items_.size() - 1;
    }

    // Removes up to count elements from index on; a negative index removes the last element.
    void remove(std::ptrdiff_t index, std::size_t count) {
        if (items_.empty())
            return;
        if (index < 0) {
            index = static_cast<std::ptrdiff_t>(items_.size()) - 1;
            count = 1;
        }
        const std::size_t at = static_cast<std::size_t>(index);
        if (at >= items_.size())
            return;
        count = std::min(count, items_.size() - at);
        const auto first = items_.begin() + static_cast<std::ptrdiff_t>(at);
        items_.erase(first, first + static_cast<std::ptrdiff_t>(count));
    }

    void clear() {
        items_.clear();
        items_.shrink_to_fit();
        capacity_ = 0;
    }

private:
    std::size_t insertionPoint(std::ptrdiff_t index) const {
        return index < 0 || static_cast<std::size_t>(index) > items_.size() ? items_.size()
                                                                            : static_cast<std::size_t>(index);
    }

    // The capacity grows by the step as the list's users expect; the storage beneath it at least
    // doubles when it must move, so that appending one at a time to a long list stays linear.
    void growFor(std::size_t count) {
        const std::size_t needed = items_.size() + count;
        if (needed <= capacity_)
            return;
        capacity_ = std::max(capacity_ + growStep_, needed);
        if (capacity_ > items_.capacity())
            items_.reserve(std::max(capacity_, items_.capacity() * 2));
    }

    std::size_t growStep_;
    std::size_t capacity_ = 0;
    std::vector<T> items_;
};

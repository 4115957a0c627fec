/*
 * Keeps the sizes beside a tree of partial sums, so that offsets and elements convert without a
 * full scan. Replace rebuilds the tree, while Set updates only the nodes covering one element.
 * Both vectors must change together, since Set takes its difference from sizes_.
 */
#include "installer/prefix_sums.h"

#include <bit>

namespace {

std::size_t lowestBit(std::size_t i) {
    return i & (~i + 1);
}

} // namespace

void PrefixSums::Replace(std::size_t first, std::size_t last, const std::vector<std::size_t>& sizes) {
    const auto at = sizes_.begin() + static_cast<std::ptrdiff_t>(first);
    sizes_.insert(sizes_.erase(at, at + static_cast<std::ptrdiff_t>(last - first)), sizes.begin(), sizes.end());
    tree_.assign(sizes_.size() + 1, 0);
    for (std::size_t i = 1; i < tree_.size(); ++i) {
        tree_[i] += sizes_[i - 1];
        // Smaller indexes have all pushed their sums by now, so node i is complete: 6 passes its
        // total to 8.
        if (const std::size_t parent = i + lowestBit(i); parent < tree_.size())
            tree_[parent] += tree_[i];
    }
}

void PrefixSums::Set(std::size_t index, std::size_t size) {
    // Unsigned wrap-around adds the difference whichever way it goes.
    const std::size_t delta = size - sizes_[index];
    sizes_[index] = size;
    for (std::size_t i = index + 1; i < tree_.size(); i += lowestBit(i))
        tree_[i] += delta;
}

std::size_t PrefixSums::SumBefore(std::size_t index) const {
    std::size_t sum = 0;
    for (std::size_t i = index; i > 0; i -= lowestBit(i))
        sum += tree_[i];
    return sum;
}

PrefixSums::Place PrefixSums::Find(std::size_t at) const {
    std::size_t index = 0;
    for (std::size_t step = std::bit_floor(sizes_.size()); step > 0; step /= 2) {
        // With <=, empty elements are passed over: sizes 3, 0, 5 and offset 3 give index 2, offset
        // 0.
        if (index + step < tree_.size() && tree_[index + step] <= at) {
            index += step;
            at -= tree_[index];
        }
    }
    return {index, at};
}

PrefixSums::Place PrefixSums::FindNear(std::size_t at, std::size_t guess) const {
    if (guess < sizes_.size()) {
        const std::size_t start = SumBefore(guess);
        // The comparison with start comes first, as the unsigned difference would wrap below it.
        if (at >= start && at - start < sizes_[guess])
            return {guess, at - start};
    }
    return Find(at);
}

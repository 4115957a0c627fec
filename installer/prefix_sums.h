#pragma once
#include <cstddef>
#include <vector>

// Running totals over a sequence of sizes, kept as a Fenwick tree: the sum before an element, a
// change of one size and finding the element that holds an offset each take logarithmic time;
// elements coming or going rebuild it in linear time.
class PrefixSums {
public:
    struct Place {
        std::size_t index;  // Count() when the offset lies at or past the end
        std::size_t offset; // within that element
    };

    std::size_t Count() const { return sizes_.size(); }
    // Elements [first, last) give way to elements of the given sizes.
    void Replace(std::size_t first, std::size_t last, const std::vector<std::size_t>& sizes);
    void Set(std::size_t index, std::size_t size);
    // The sum of the sizes of elements [0, index).
    std::size_t SumBefore(std::size_t index) const;
    // The first element whose range holds `at` (empty elements hold nothing).
    Place Find(std::size_t at) const;
    // Find, checking the guessed element first: its start is a sum of independent loads, where the
    // descent of Find waits for each level in turn.
    Place FindNear(std::size_t at, std::size_t guess) const;

private:
    std::vector<std::size_t> sizes_;
    std::vector<std::size_t> tree_; // one-based: tree_[i] sums sizes (i - lowest bit of i, i]
};

#pragma once
#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

// A map from int to Value, kept as sorted buckets of a few hundred entries behind a sorted list of
// each bucket's first number (a B-tree of two levels). A look-up reads the short list and one
// bucket, so that a large map costs a few cache misses where a node per entry costs one per level.
template <typename Value>
class NumberMap {
public:
    Value* Find(int number) {
        if (buckets_.empty())
            return nullptr;
        Bucket& bucket = buckets_[BucketOf(number)];
        const std::size_t at = bucket.LowerBound(number);
        return at < bucket.numbers.size() && bucket.numbers[at] == number ? &bucket.values[at] : nullptr;
    }
    const Value* Find(int number) const { return const_cast<NumberMap*>(this)->Find(number); }

    // The number's value, a new Value{} when the map had none.
    Value& operator[](int number) {
        if (buckets_.empty()) {
            buckets_.emplace_back();
            firsts_.push_back(number);
        }
        const std::size_t b = BucketOf(number);
        Bucket& bucket = buckets_[b];
        const std::size_t at = bucket.LowerBound(number);
        if (at < bucket.numbers.size() && bucket.numbers[at] == number)
            return bucket.values[at];
        if (at == 0)
            firsts_[b] = number;
        bucket.numbers.insert(bucket.numbers.begin() + static_cast<std::ptrdiff_t>(at), number);
        bucket.values.insert(bucket.values.begin() + static_cast<std::ptrdiff_t>(at), Value{});
        if (bucket.numbers.size() <= 2 * bucketEntries)
            return bucket.values[at];
        Split(b);
        return *Find(number);
    }

    // The number must be in the map.
    void Erase(int number) {
        const std::size_t b = BucketOf(number);
        Bucket& bucket = buckets_[b];
        const auto at = static_cast<std::ptrdiff_t>(bucket.LowerBound(number));
        bucket.numbers.erase(bucket.numbers.begin() + at);
        bucket.values.erase(bucket.values.begin() + at);
        if (bucket.numbers.empty()) {
            buckets_.erase(buckets_.begin() + static_cast<std::ptrdiff_t>(b));
            firsts_.erase(firsts_.begin() + static_cast<std::ptrdiff_t>(b));
            return;
        }
        firsts_[b] = bucket.numbers.front();
        // A bucket that shrank far joins a neighbour, so that the buckets stay few.
        if (bucket.numbers.size() < bucketEntries / 4 && buckets_.size() > 1)
            Join(b + 1 < buckets_.size() ? b : b - 1);
    }

    // The smallest number at or above low.
    std::optional<int> LowestFrom(int low) const {
        if (buckets_.empty())
            return std::nullopt;
        const std::size_t b = BucketOf(low);
        const std::size_t at = buckets_[b].LowerBound(low);
        if (at < buckets_[b].numbers.size())
            return buckets_[b].numbers[at];
        if (b + 1 < buckets_.size())
            return buckets_[b + 1].numbers.front();
        return std::nullopt;
    }

    void Clear() {
        buckets_.clear();
        firsts_.clear();
    }

private:
    static constexpr std::size_t bucketEntries = 64; // a bucket splits above twice this

    // The numbers apart from the values, so that a search reads few cache lines.
    struct Bucket {
        std::vector<int> numbers; // ascending
        std::vector<Value> values;
        // Counted rather than bisected: the loads do not wait for each other, so a bucket that is
        // not in the cache costs about one miss.
        std::size_t LowerBound(int number) const {
            return static_cast<std::size_t>(
                std::count_if(numbers.begin(), numbers.end(), [number](int n) { return n < number; }));
        }
    };

    // The last bucket whose first number is at or below number; the first bucket when none is.
    std::size_t BucketOf(int number) const {
        const auto after = std::upper_bound(firsts_.begin(), firsts_.end(), number);
        return after == firsts_.begin() ? 0 : static_cast<std::size_t>(after - firsts_.begin()) - 1;
    }

    void Split(std::size_t b) {
        Bucket& lower = buckets_[b];
        const auto half = static_cast<std::ptrdiff_t>(lower.numbers.size() / 2);
        Bucket upper{{lower.numbers.begin() + half, lower.numbers.end()},
                     {lower.values.begin() + half, lower.values.end()}};
        lower.numbers.erase(lower.numbers.begin() + half, lower.numbers.end());
        lower.values.erase(lower.values.begin() + half, lower.values.end());
        const int first = upper.numbers.front();
        buckets_.insert(buckets_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
        firsts_.insert(firsts_.begin() + static_cast<std::ptrdiff_t>(b) + 1, first);
    }

    void Join(std::size_t left) {
        Bucket& into = buckets_[left];
        const Bucket& from = buckets_[left + 1];
        into.numbers.insert(into.numbers.end(), from.numbers.begin(), from.numbers.end());
        into.values.insert(into.values.end(), from.values.begin(), from.values.end());
        buckets_.erase(buckets_.begin() + static_cast<std::ptrdiff_t>(left) + 1);
        firsts_.erase(firsts_.begin() + static_cast<std::ptrdiff_t>(left) + 1);
        if (into.numbers.size() > 2 * bucketEntries)
            Split(left);
    }

    std::vector<Bucket> buckets_;
    std::vector<int> firsts_; // of each bucket, ascending
};

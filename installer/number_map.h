#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A map from int to Value, kept as sorted buckets of a few hundred entries behind a sorted list of
// each bucket's first number (a B-tree of two levels). A look-up reads the short list, one pointer
// and one bucket, whose numbers and values share one block: the value's address is known as soon
// as the bucket's is, so a large map costs about one cache miss where a node per entry costs one
// per level.
template <typename Value>
class NumberMap {
public:
    // The value of the number, or else of the smallest number above it (none when there is none).
    struct Seek {
        const Value* value;
        bool exact;
    };
    Seek AtOrAbove(int number) const {
        if (buckets_.empty())
            return {nullptr, false};
        const std::size_t b = BucketOf(number);
        const Bucket& bucket = *buckets_[b];
        __builtin_prefetch(LikelyValue(b, number));
        const std::size_t at = bucket.LowerBound(number);
        if (at < bucket.count)
            return {&bucket.values[at], bucket.numbers[at] == number};
        if (b + 1 < buckets_.size())
            return {&buckets_[b + 1]->values[0], false};
        return {nullptr, false};
    }

    const Value* Find(int number) const {
        const Seek seek = AtOrAbove(number);
        return seek.exact ? seek.value : nullptr;
    }
    Value* Find(int number) { return const_cast<Value*>(std::as_const(*this).Find(number)); }

    // The number's value, a new Value{} when the map had none.
    Value& operator[](int number) {
        if (buckets_.empty()) {
            buckets_.push_back(std::unique_ptr<Bucket>(new Bucket));
            firsts_.push_back(number);
        }
        const std::size_t b = BucketOf(number);
        Bucket& bucket = *buckets_[b];
        const std::size_t at = bucket.LowerBound(number);
        if (at < bucket.count && bucket.numbers[at] == number)
            return bucket.values[at];
        if (at == 0)
            firsts_[b] = number;
        bucket.InsertAt(at, number);
        if (bucket.count <= 2 * bucketEntries)
            return bucket.values[at];
        // Numbers coming in ascending order, as from a list being read, leave full buckets behind.
        const bool appended = b + 1 == buckets_.size() && at + 1 == bucket.count;
        Split(b, appended ? bucket.count - 1 : bucket.count / 2);
        return *Find(number);
    }

    // The number must be in the map.
    void Erase(int number) {
        const std::size_t b = BucketOf(number);
        Bucket& bucket = *buckets_[b];
        bucket.EraseAt(bucket.LowerBound(number));
        if (bucket.count == 0) {
            buckets_.erase(buckets_.begin() + static_cast<std::ptrdiff_t>(b));
            firsts_.erase(firsts_.begin() + static_cast<std::ptrdiff_t>(b));
            return;
        }
        firsts_[b] = bucket.numbers[0];
        // A bucket that shrank far joins a neighbour, so that the buckets stay few.
        if (bucket.count < bucketEntries / 4 && buckets_.size() > 1)
            Join(b + 1 < buckets_.size() ? b : b - 1);
    }

    // The smallest number at or above low.
    std::optional<int> LowestFrom(int low) const {
        if (buckets_.empty())
            return std::nullopt;
        const std::size_t b = BucketOf(low);
        const Bucket& bucket = *buckets_[b];
        const std::size_t at = bucket.LowerBound(low);
        if (at < bucket.count)
            return bucket.numbers[at];
        if (b + 1 < buckets_.size())
            return firsts_[b + 1];
        return std::nullopt;
    }

    void Clear() {
        buckets_.clear();
        firsts_.clear();
    }

private:
    static constexpr std::size_t bucketEntries = 64; // a bucket splits above twice this
    static constexpr std::size_t capacity = 2 * bucketEntries + 1;

    // The numbers apart from the values, so that a search reads few cache lines.
    struct Bucket {
        std::size_t count = 0;
        int numbers[capacity]; // ascending, the first count of them
        Value values[capacity];

        // Counted rather than bisected: the loads do not wait for each other, so a bucket that is
        // not in the cache costs about one miss.
        std::size_t LowerBound(int number) const {
            return static_cast<std::size_t>(
                std::count_if(numbers, numbers + count, [number](int n) { return n < number; }));
        }
        void InsertAt(std::size_t at, int number) {
            std::move_backward(numbers + at, numbers + count, numbers + count + 1);
            std::move_backward(values + at, values + count, values + count + 1);
            numbers[at] = number;
            values[at] = Value{};
            ++count;
        }
        void EraseAt(std::size_t at) {
            std::move(numbers + at + 1, numbers + count, numbers + at);
            std::move(values + at + 1, values + count, values + at);
            --count;
        }
        // Entries [from, from + n) of other go to this bucket's end.
        void Append(Bucket& other, std::size_t from, std::size_t n) {
            std::move(other.numbers + from, other.numbers + from + n, numbers + count);
            std::move(other.values + from, other.values + from + n, values + count);
            count += n;
        }
        void DropFront(std::size_t n) {
            std::move(numbers + n, numbers + count, numbers);
            std::move(values + n, values + count, values);
            count -= n;
        }
    };

    // The last bucket whose first number is at or below number; the first bucket when none is.
    // Halved without branches: where a look-up lands is as unpredictable as its number.
    std::size_t BucketOf(int number) const {
        const int* base = firsts_.data();
        for (std::size_t n = firsts_.size(); n > 1;) {
            const std::size_t half = n / 2;
            base = base[half] <= number ? base + half : base;
            n -= half;
        }
        return static_cast<std::size_t>(base - firsts_.data());
    }

    // Where the number's value would sit if the bucket's numbers were evenly spread. Prefetched at
    // the call, so that the value's cache miss overlaps the search through the numbers (a function
    // doing only the prefetch would count as one without effect and be dropped).
    const Value* LikelyValue(std::size_t b, int number) const {
        const Bucket& bucket = *buckets_[b];
        if (b + 1 >= buckets_.size())
            return bucket.values;
        const long long low = firsts_[b], span = static_cast<long long>(firsts_[b + 1]) - low;
        const auto count = static_cast<long long>(bucket.count);
        const long long at = (number - low) * count / span;
        return bucket.values + std::min(std::max(at, 0LL), count - 1);
    }

    // Entries from `keep` on go to a new bucket after b.
    void Split(std::size_t b, std::size_t keep) {
        Bucket& lower = *buckets_[b];
        std::unique_ptr<Bucket> upper(new Bucket);
        upper->Append(lower, keep, lower.count - keep);
        lower.count = keep;
        const int first = upper->numbers[0];
        buckets_.insert(buckets_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
        firsts_.insert(firsts_.begin() + static_cast<std::ptrdiff_t>(b) + 1, first);
    }

    // Two neighbours become one where that fits; otherwise they share their entries evenly.
    void Join(std::size_t left) {
        Bucket& into = *buckets_[left];
        Bucket& from = *buckets_[left + 1];
        if (into.count + from.count <= 2 * bucketEntries) {
            into.Append(from, 0, from.count);
            buckets_.erase(buckets_.begin() + static_cast<std::ptrdiff_t>(left) + 1);
            firsts_.erase(firsts_.begin() + static_cast<std::ptrdiff_t>(left) + 1);
            return;
        }
        const std::size_t keep = (into.count + from.count) / 2;
        if (into.count < keep) {
            const std::size_t moved = keep - into.count;
            into.Append(from, 0, moved);
            from.DropFront(moved);
        } else {
            const std::size_t moved = into.count - keep;
            std::move_backward(from.numbers, from.numbers + from.count, from.numbers + from.count + moved);
            std::move_backward(from.values, from.values + from.count, from.values + from.count + moved);
            std::move(into.numbers + keep, into.numbers + into.count, from.numbers);
            std::move(into.values + keep, into.values + into.count, from.values);
            from.count += moved;
            into.count = keep;
        }
        firsts_[left + 1] = from.numbers[0];
    }

    std::vector<std::unique_ptr<Bucket>> buckets_;
    std::vector<int> firsts_; // of each bucket, ascending
};

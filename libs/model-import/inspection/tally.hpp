#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/bulk.hpp"
#include "base/parallel.hpp"
#include "geometry/weld.hpp"

// Counting on the worker pool. A tally is a record that starts at zero and has `+=`. The work is divided by its size
// alone and the parts are added in order, so even a sum of floats is the same on every machine.

namespace kestrune::inspection {

inline constexpr std::size_t block_size = 1 << 15;

constexpr std::size_t block_count(std::size_t items) { return (items + block_size - 1) / block_size; }

template <class Visit>
void for_each_in_block(std::size_t block, std::size_t items, Visit&& visit) {
    const auto end = std::min(items, (block + 1) * block_size);
    for (auto item = block * block_size; item < end; ++item) visit(item);
}

/// The sum of what `add(tally, task)` counts for every task.
template <class Tally, class Add>
Tally tally_tasks(std::size_t tasks, Add&& add) {
    std::vector<Tally> parts(tasks);
    parallel_tasks(tasks, [&](std::size_t task) {
        // Neighbours in `parts` share a cache line.
        Tally part{};
        add(part, task);
        parts[task] = part;
    });
    Tally total{};
    for (const auto& part : parts) total += part;
    return total;
}

/// The sum of what `add(tally, item)` counts for every item.
template <class Tally, class Add>
Tally tally_items(std::size_t items, Add&& add) {
    return tally_tasks<Tally>(block_count(items), [&](Tally& tally, std::size_t block) {
        for_each_in_block(block, items, [&](std::size_t item) { add(tally, item); });
    });
}

/// Item numbers, bucket after bucket.
struct Buckets {
    Bulk<std::uint32_t> items;
    std::vector<std::size_t> starts;

    std::span<const std::uint32_t> operator[](std::size_t bucket) const {
        return std::span(items).subspan(starts[bucket], starts[bucket + 1] - starts[bucket]);
    }
};

/// A power of two.
constexpr std::size_t bucket_count(std::size_t items) {
    constexpr std::size_t fewest_items_to_a_bucket = 64, most_buckets = 2048;
    return std::bit_floor(std::clamp<std::size_t>(items / fewest_items_to_a_bucket, 1, most_buckets));
}

/// A counting sort of the items by their bucket numbers, which are below `bucket_count`.
Buckets sort_into_buckets(std::span<const std::uint16_t> bucket_of_item);

template <class Key>
struct Keyed {
    Key key;
    std::uint32_t item;
};

/// The sum of what `add(tally, group)` counts for every group of items with equal keys, given as a span of `Keyed`.
/// `key_of(item)` gives a `std::array` of integers for each of fewer than 2^32 items.
///
/// A hash deals the items into buckets that fit a cache, and each bucket is sorted. Keys that were chosen to collide
/// only make one bucket large.
template <class Tally, class KeyOf, class Add>
Tally tally_groups(std::size_t items, KeyOf&& key_of, Add&& add) {
    using Entry = Keyed<decltype(key_of(items))>;

    const auto count = bucket_count(items);
    Bulk<std::uint16_t> bucket_of_item(items);
    parallel_for(items,
                 [&](std::size_t item) { bucket_of_item[item] = WordHash().add(key_of(item)).value() & (count - 1); });
    const auto buckets = sort_into_buckets(bucket_of_item);

    return tally_tasks<Tally>(count, [&](Tally& tally, std::size_t bucket) {
        Bulk<Entry> entries(buckets[bucket].size());
        std::ranges::transform(buckets[bucket], entries.begin(), [&](auto item) { return Entry{key_of(item), item}; });
        std::ranges::sort(entries, {}, &Entry::key);
        for (auto first = entries.begin(); first != entries.end();) {
            const auto end = std::find_if(first, entries.end(), [&](auto& entry) { return entry.key != first->key; });
            add(tally, std::span<const Entry>(std::exchange(first, end), end));
        }
    });
}

}  // namespace kestrune::inspection

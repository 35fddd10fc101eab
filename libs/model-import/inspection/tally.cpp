/*
 * Sorts item numbers by bucket with a parallel counting sort: count per block, turn the counts
 * into places, then write. Both parallel passes must split the items into the same blocks.
 */
#include "model-import/inspection/tally.hpp"

namespace kestrune::inspection {

Buckets sort_into_buckets(std::span<const std::uint16_t> bucket_of_item) {
    const auto items = bucket_of_item.size();
    const auto count = bucket_count(items);

    // How many items each block has for each bucket, and then where the next of them goes.
    std::vector places(block_count(items), std::vector<std::uint32_t>(count));
    parallel_tasks(places.size(), [&](std::size_t block) {
        for_each_in_block(block, items, [&](std::size_t item) { ++places[block][bucket_of_item[item]]; });
    });

    Buckets buckets{Bulk<std::uint32_t>(items), {0}};
    std::uint32_t next = 0;
    for (std::size_t bucket = 0; bucket < count; ++bucket) {
        // Swaps a count for its start: blocks with 2 and 3 items in the first bucket get 0 and 2,
        // and `next` becomes 5.
        for (auto& place : places) next += std::exchange(place[bucket], next);
        buckets.starts.push_back(next);
    }

    parallel_tasks(places.size(), [&](std::size_t block) {
        for_each_in_block(block, items, [&](std::size_t item) {
            // No two blocks share a place, so the writes need no lock.
            buckets.items[places[block][bucket_of_item[item]]++] = static_cast<std::uint32_t>(item);
        });
    });
    return buckets;
}

}  // namespace kestrune::inspection

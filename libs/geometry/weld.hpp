#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/bulk.hpp"
#include "base/parallel.hpp"
#include "geometry/hash.hpp"

// Many files give each corner of a face a vertex of its own, though the corners of neighbouring faces agree in every
// attribute. Drawing one vertex for all of them shades the same and takes a fraction of the memory.

namespace kestrune {

/// Which items of a list stand for the others: the first of each set of items that agree.
struct Weld {
    /// For every item, the position among the `kept` items of the one that stands for it.
    Bulk<std::uint32_t> kept_index;
    /// The items that stand for the others, in the list's order.
    Bulk<std::uint32_t> kept;
};

/// Whether two plain values are the same bytes: a vertex that is not a number still agrees with its copy.
template <class T>
bool same_bytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;  // NOLINT(bugprone-suspicious-memory-comparison): bytes are meant
}

namespace weld_detail {

inline constexpr std::uint32_t empty_slot = UINT32_MAX;
/// How many items ahead the passes over the table ask for its slots. The table is larger than the caches, and an item
/// waits for its slot far longer than it takes to hash the next ones.
inline constexpr std::size_t prefetch_distance = 16;

/// A table of the first item of each kind, which the threads fill at once. A slot keeps the lowest item of its kind
/// that has reached it, so the table ends the same however the items were shared out.
template <class Agree>
class FirstItems {
public:
    FirstItems(std::size_t count, const Agree& agree)
        // At most three quarters full, so that a probe ends soon.
        : slots_(std::bit_ceil(std::max<std::size_t>(count + count / 3, 16))), mask_(slots_.size() - 1), agree_(agree) {
        parallel_for(slots_.size(), [&](std::size_t i) { slots_[i] = empty_slot; });
    }

    /// Where the probe for a hash begins.
    std::uint32_t first_slot(std::uint64_t hash) const { return static_cast<std::uint32_t>(hash & mask_); }

    void prefetch(std::uint32_t slot) const { __builtin_prefetch(&slots_[slot], 1); }

    /// Enters an item and returns the slot of its kind.
    std::uint32_t enter(std::uint32_t item, std::uint64_t hash) {
        for (std::size_t slot = first_slot(hash);; slot = (slot + 1) & mask_) {
            std::atomic_ref<std::uint32_t> entry(slots_[slot]);
            auto held = entry.load(std::memory_order_relaxed);
            while (true) {
                if (held == empty_slot) {
                    if (entry.compare_exchange_weak(held, item, std::memory_order_relaxed)) return slot;
                    continue;
                }
                // A slot holds one kind for good, so an item of another kind moves on.
                if (!agree_(held, item)) break;
                if (held < item || entry.compare_exchange_weak(held, item, std::memory_order_relaxed)) return slot;
            }
        }
    }

    std::uint32_t& operator[](std::uint32_t slot) { return slots_[slot]; }
    std::size_t size() const { return slots_.size(); }

private:
    Bulk<std::uint32_t> slots_;
    std::size_t mask_;
    const Agree& agree_;
};

/// Enters every item, each hashed a little before the table needs it.
template <class Hash, class Agree>
void enter_all(FirstItems<Agree>& table, std::size_t count, const Hash& hash, Bulk<std::uint32_t>& slot_of) {
    parallel_ranges(count, [&](std::size_t begin, std::size_t end) {
        std::uint64_t hashes[prefetch_distance]{};
        const auto ask = [&](std::size_t i) {
            hashes[i % prefetch_distance] = hash(i);
            table.prefetch(table.first_slot(hashes[i % prefetch_distance]));
        };
        for (auto i = begin; i < std::min(end, begin + prefetch_distance); ++i) ask(i);
        for (auto i = begin; i < end; ++i) {
            const auto own = hashes[i % prefetch_distance];
            if (i + prefetch_distance < end) ask(i + prefetch_distance);
            slot_of[i] = table.enter(static_cast<std::uint32_t>(i), own);
        }
    });
}

/// Which items are the first of their kind: those that the table holds. Reading the table through is cheaper than
/// looking up each item's slot.
template <class Agree>
Bulk<std::uint8_t> first_items(FirstItems<Agree>& table, std::size_t count) {
    Bulk<std::uint8_t> is_first(count);
    parallel_for(count, [&](std::size_t i) { is_first[i] = 0; });
    parallel_for(table.size(), [&](std::size_t slot) {
        const auto item = table[static_cast<std::uint32_t>(slot)];
        if (item != empty_slot) is_first[item] = 1;
    });
    return is_first;
}

}  // namespace weld_detail

/// Welds a list of fewer than 2^31 items, on the worker pool. `hash(i)` must be equal wherever `agree(i, j)` is true.
/// The result does not depend on how the work falls to the threads.
template <class Hash, class Agree>
Weld weld_items(std::size_t count, const Hash& hash, const Agree& agree) {
    constexpr std::size_t least_chunk = 16'384;

    weld_detail::FirstItems<Agree> table(count, agree);
    Weld weld{.kept_index = Bulk<std::uint32_t>(count)};
    // First the slot of each item's kind, in the end the position of its kind among the kept items.
    auto& slot_of = weld.kept_index;
    weld_detail::enter_all(table, count, hash, slot_of);

    const std::size_t chunk = std::max(least_chunk, count / (worker_count() * 8) + 1);
    const std::size_t chunks = (count + chunk - 1) / chunk;
    const auto is_first = weld_detail::first_items(table, count);
    std::vector<std::size_t> firsts_before(chunks + 1, 0);
    parallel_tasks(chunks, [&](std::size_t c) {
        std::size_t firsts = 0;
        for (auto i = c * chunk; i < std::min(count, (c + 1) * chunk); ++i) firsts += is_first[i];
        firsts_before[c + 1] = firsts;
    });
    for (std::size_t c = 0; c < chunks; ++c) firsts_before[c + 1] += firsts_before[c];

    weld.kept.resize(firsts_before.back());
    parallel_tasks(chunks, [&](std::size_t c) {
        auto position = firsts_before[c];
        for (auto i = c * chunk; i < std::min(count, (c + 1) * chunk); ++i) {
            if (!is_first[i]) continue;
            weld.kept[position] = static_cast<std::uint32_t>(i);
            table[slot_of[i]] = static_cast<std::uint32_t>(position++);
        }
    });
    parallel_ranges(count, [&](std::size_t begin, std::size_t end) {
        for (auto i = begin; i < end; ++i) {
            if (i + weld_detail::prefetch_distance < end) table.prefetch(slot_of[i + weld_detail::prefetch_distance]);
            weld.kept_index[i] = table[slot_of[i]];
        }
    });
    return weld;
}

/// Welds items whose keys, `key_of(i)`, are equal: plain values made of 32-bit words.
template <class KeyOf>
Weld weld_by_key(std::size_t count, const KeyOf& key_of) {
    return weld_items(
        count, [&](std::size_t i) { return WordHash().add(key_of(i)).value(); },
        [&](std::size_t a, std::size_t b) { return key_of(a) == key_of(b); });
}

}  // namespace kestrune

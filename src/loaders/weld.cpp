#include "loaders/weld.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <vector>

#include "base/parallel.hpp"

namespace kestrune {
namespace {

constexpr std::uint32_t empty_slot = UINT32_MAX;

/// A table of the first item of each kind, which the threads fill at once. A slot keeps the lowest item of its kind
/// that has reached it, so the table ends the same however the items were shared out.
class FirstItems {
public:
    FirstItems(std::size_t count, FunctionRef<bool(std::size_t, std::size_t)> agree)
        // At most half full, so that a probe ends soon.
        : slots_(std::bit_ceil(std::max<std::size_t>(count * 2, 16))), mask_(slots_.size() - 1), agree_(agree) {
        parallel_for(slots_.size(), [&](std::size_t i) { slots_[i] = empty_slot; });
    }

    /// Enters an item and returns the slot of its kind.
    std::uint32_t enter(std::uint32_t item, std::uint64_t hash) {
        for (auto slot = hash & mask_;; slot = (slot + 1) & mask_) {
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

private:
    Bulk<std::uint32_t> slots_;
    std::size_t mask_;
    FunctionRef<bool(std::size_t, std::size_t)> agree_;
};

}  // namespace

Weld weld_items(std::size_t count, FunctionRef<std::uint64_t(std::size_t)> hash,
                FunctionRef<bool(std::size_t, std::size_t)> agree) {
    constexpr std::size_t least_chunk = 16'384;

    FirstItems table(count, agree);
    Weld weld{.kept_index = Bulk<std::uint32_t>(count)};
    // First the slot of each item's kind, in the end the position of its kind among the kept items.
    auto& slot_of = weld.kept_index;
    parallel_for(count, [&](std::size_t i) { slot_of[i] = table.enter(static_cast<std::uint32_t>(i), hash(i)); });

    const std::size_t chunk = std::max(least_chunk, count / (worker_count() * 8) + 1);
    const std::size_t chunks = (count + chunk - 1) / chunk;
    Bulk<std::uint8_t> is_first(count);
    std::vector<std::size_t> firsts_before(chunks + 1, 0);
    parallel_tasks(chunks, [&](std::size_t c) {
        std::size_t firsts = 0;
        for (auto i = c * chunk; i < std::min(count, (c + 1) * chunk); ++i) {
            is_first[i] = table[slot_of[i]] == i;
            firsts += is_first[i];
        }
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
    parallel_for(count, [&](std::size_t i) { weld.kept_index[i] = table[slot_of[i]]; });
    return weld;
}

}  // namespace kestrune

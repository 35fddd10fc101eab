#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "base/bulk.hpp"
#include "base/parallel.hpp"

namespace kestrune {

/// Sets of the numbers below a count, which many threads may join at once: a disjoint-set forest (union-find) with
/// path halving and lock-free joins. Each set is named by its lowest member: a set is only ever hung below one with a
/// lower name. So the names, once the joins are done, do not depend on their order.
class JoinedSets {
public:
    explicit JoinedSets(std::size_t count) : parent_(count) {
        parallel_for(count, [&](std::size_t i) { parent_[i] = static_cast<std::uint32_t>(i); });
    }

    /// The name of the set that holds `member`.
    std::uint32_t root(std::uint32_t member) {
        while (true) {
            std::atomic_ref<std::uint32_t> link(parent_[member]);
            auto parent = link.load(std::memory_order_relaxed);
            if (parent == member) return member;
            const auto grandparent = std::atomic_ref<std::uint32_t>(parent_[parent]).load(std::memory_order_relaxed);
            // Halving the path keeps later walks short. Another thread may have moved the link on already.
            if (grandparent != parent) link.compare_exchange_weak(parent, grandparent, std::memory_order_relaxed);
            member = grandparent;
        }
    }

    void join(std::uint32_t a, std::uint32_t b) {
        while (true) {
            a = root(a);
            b = root(b);
            if (a == b) return;
            if (a < b) std::swap(a, b);
            auto expected = a;
            std::atomic_ref<std::uint32_t> link(parent_[a]);
            if (link.compare_exchange_strong(expected, b, std::memory_order_relaxed)) return;
        }
    }

private:
    Bulk<std::uint32_t> parent_;
};

}  // namespace kestrune

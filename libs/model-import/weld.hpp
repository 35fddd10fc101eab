#pragma once

#include <bit>
#include <cstdint>

#include "base/bulk.hpp"

namespace kestrune {

/// Mixes a `std::array` of integers well enough that the low bits alone may pick a slot.
template <class Key>
std::uint64_t hash_key(const Key& key) {
    constexpr std::uint64_t golden_ratio = 0x9E3779B97F4A7C15;

    std::uint64_t hash = 0;
    for (const auto part : key) {
        hash = (hash ^ static_cast<std::uint64_t>(part)) * golden_ratio;
        hash ^= hash >> 32;
    }
    return hash;
}

/// Items gathered into groups of equal keys, the groups numbered in order of appearance.
struct Welding {
    Bulk<std::uint32_t> group_of_item;
    Bulk<std::uint32_t> first_item_of_group;
};

/// `key_of(i)` gives a `std::array` of integers for each of fewer than 2^32 items.
template <class KeyOf>
Welding weld(std::size_t count, KeyOf&& key_of) {
    constexpr std::uint32_t vacant = UINT32_MAX;

    Bulk<std::uint32_t> table(std::bit_ceil(2 * count + 1), vacant);
    const auto mask = table.size() - 1;
    Welding welding{Bulk<std::uint32_t>(count)};
    auto& firsts = welding.first_item_of_group;

    for (std::size_t item = 0; item < count; ++item) {
        const auto key = key_of(item);
        auto slot = hash_key(key) & mask;
        while (table[slot] != vacant && key_of(firsts[table[slot]]) != key) slot = (slot + 1) & mask;
        if (table[slot] == vacant) {
            table[slot] = static_cast<std::uint32_t>(firsts.size());
            firsts.push_back(static_cast<std::uint32_t>(item));
        }
        welding.group_of_item[item] = table[slot];
    }
    return welding;
}

}  // namespace kestrune

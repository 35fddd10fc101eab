#pragma once

#include <cstdint>
#include <cstring>

#include "base/bulk.hpp"
#include "base/function.hpp"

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

/// Welds a list of fewer than 2^31 items, on the worker pool. `hash(i)` must be equal wherever `agree(i, j)` is true.
/// The result does not depend on how the work falls to the threads.
Weld weld_items(std::size_t count, FunctionRef<std::uint64_t(std::size_t)> hash,
                FunctionRef<bool(std::size_t, std::size_t)> agree);

/// A hash of plain values made of 32-bit words, fed in one after the other.
class WordHash {
public:
    template <class T>
    WordHash& add(const T& value) {
        static_assert(sizeof(T) % sizeof(std::uint32_t) == 0);
        std::uint32_t words[sizeof(T) / sizeof(std::uint32_t)];
        std::memcpy(words, &value, sizeof(T));
        for (const auto word : words) state_ = (state_ ^ word) * 0x9e3779b97f4a7c15u;
        return *this;
    }

    std::uint64_t value() const {
        auto mixed = state_;
        mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9u;
        mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebu;
        return mixed ^ (mixed >> 31);
    }

private:
    std::uint64_t state_ = 0x243f6a8885a308d3u;
};

/// Whether two plain values are the same bytes: a vertex that is not a number still agrees with its copy.
template <class T>
bool same_bytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace kestrune

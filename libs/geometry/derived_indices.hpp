#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/bulk.hpp"
#include "base/parallel.hpp"

// Index lists derived from a mesh's triangles, one range to each draw unit. They refer to the mesh's own vertices.

namespace kestrune {

struct IndexRange {
    std::size_t first = 0;
    std::size_t count = 0;
};

struct DerivedIndices {
    Bulk<std::uint32_t> indices;
    /// One to a draw unit.
    std::vector<IndexRange> ranges;
};

using Corners = std::array<std::uint32_t, 3>;

namespace derived_indices_detail {

/// A stretch of one draw unit's corners, and the indices derived from it.
struct Chunk {
    std::size_t unit;
    IndexRange corners;
    Bulk<std::uint32_t> derived;
    std::size_t offset = 0;
};

inline std::vector<Chunk> cut_into_chunks(std::span<const IndexRange> units) {
    constexpr std::size_t corners_per_chunk = std::size_t{3} * 32'768;

    std::vector<Chunk> chunks;
    for (std::size_t unit = 0; unit < units.size(); ++unit) {
        const auto& range = units[unit];
        for (std::size_t done = 0; done < range.count; done += corners_per_chunk) {
            chunks.push_back({unit, {range.first + done, std::min(corners_per_chunk, range.count - done)}});
        }
    }
    return chunks;
}

}  // namespace derived_indices_detail

/// The chunks that `derive_chunks` filled, for `join_chunks`.
using DerivedChunks = std::vector<derived_indices_detail::Chunk>;

/// Calls `derive(triangle, corners, out)` for every triangle of the `units`, which are ranges of `indices`, or of the
/// vertices where there are no indices. It runs on the worker pool, a chunk of a unit to a task.
template <class Derive>
DerivedChunks derive_chunks(std::span<const std::uint32_t> indices, std::span<const IndexRange> units, Derive derive) {
    const auto vertex_at = [&](std::size_t corner) {
        return indices.empty() ? static_cast<std::uint32_t>(corner) : indices[corner];
    };
    auto chunks = derived_indices_detail::cut_into_chunks(units);
    parallel_tasks(chunks.size(), [&](std::size_t i) {
        const auto [first, count] = chunks[i].corners;
        Bulk<std::uint32_t> derived;
        for (auto at = first; at + 3 <= first + count; at += 3) {
            derive(at / 3, Corners{vertex_at(at), vertex_at(at + 1), vertex_at(at + 2)}, derived);
        }
        chunks[i].derived = std::move(derived);
    });
    return chunks;
}

/// What the chunks of `unit_count` draw units appended, in order.
inline DerivedIndices join_chunks(DerivedChunks chunks, std::size_t unit_count) {
    DerivedIndices result{.ranges = std::vector<IndexRange>(unit_count)};
    std::size_t total = 0;
    for (auto& chunk : chunks) {
        auto& range = result.ranges[chunk.unit];
        if (range.count == 0) range.first = total;
        range.count += chunk.derived.size();
        chunk.offset = std::exchange(total, total + chunk.derived.size());
    }
    result.indices.resize(total);
    parallel_tasks(chunks.size(), [&](std::size_t i) {
        std::ranges::copy(chunks[i].derived, result.indices.data() + chunks[i].offset);
    });
    return result;
}

/// `derive_chunks` and `join_chunks` in one.
template <class Derive>
DerivedIndices derive_indices(std::span<const std::uint32_t> indices, std::span<const IndexRange> units,
                              Derive derive) {
    return join_chunks(derive_chunks(indices, units, derive), units.size());
}

}  // namespace kestrune

#pragma once

#include <algorithm>
#include <vector>

#include "base/bulk.hpp"
#include "base/parallel.hpp"
#include "base/result.hpp"

// For reading a large file in pieces on the worker pool.

namespace kestrune {

/// The results of `read(i)` for every i below `count`, or the first failure in file order.
template <class Chunk, class Read>
Result<std::vector<Chunk>> read_chunks(std::size_t count, Read&& read) {
    std::vector<Chunk> chunks(count);
    TRY(try_parallel_tasks(count, [&](std::size_t i) -> Result<> {
        chunks[i] = TRY(read(i));
        return {};
    }));
    return chunks;
}

/// Moves one list out of every chunk and into a single one.
template <class Chunk, class T>
Bulk<T> join_chunks(std::vector<Chunk>& chunks, Bulk<T> Chunk::*list) {
    if (chunks.size() == 1) return std::move(chunks.front().*list);
    std::vector<std::size_t> starts{0};
    for (const auto& chunk : chunks) starts.push_back(starts.back() + (chunk.*list).size());

    Bulk<T> joined(starts.back());
    parallel_tasks(chunks.size(), [&](std::size_t i) {
        const auto part = std::move(chunks[i].*list);
        std::copy_n(part.data(), part.size(), joined.data() + starts[i]);
    });
    return joined;
}

}  // namespace kestrune

#pragma once

#include <cstddef>

#include "base/function.hpp"
#include "base/result.hpp"

namespace kestrune {

/// Lists of cheap items shorter than this are not worth waking the worker pool for.
inline constexpr std::size_t parallel_threshold = 16'000;

std::size_t worker_count();

/// Calls `task(i)` for every i below `count` on the worker pool and waits. For a few heavy items: images, chunks.
void parallel_tasks(std::size_t count, FunctionRef<void(std::size_t)> task);

/// Like `parallel_tasks`, for tasks that may fail. All of them run; the failure with the lowest i is returned.
Result<> try_parallel_tasks(std::size_t count, FunctionRef<Result<>(std::size_t)> task);

/// Calls `make(i)` for every i below `count` on the worker pool and `take(i)` on the calling thread, in order, as soon
/// as item i is made: for heavy items that only the calling thread may use. `make(i)` starts once `take(i - ahead)` has
/// returned, so making overlaps taking and at most `ahead` items are made but not taken. What `make(i)` throws is
/// thrown where item i would be taken.
void pipeline_tasks(std::size_t count, std::size_t ahead, FunctionRef<void(std::size_t)> make,
                    FunctionRef<void(std::size_t)> take);

/// Covers [0, count) with calls of `body(begin, end)`, on the worker pool from `parallel_threshold` items on.
void parallel_ranges(std::size_t count, FunctionRef<void(std::size_t, std::size_t)> body);

/// Calls `body(i)` for every i below `count`. For many cheap items: vertices, triangles.
template <class Body>
void parallel_for(std::size_t count, Body&& body) {
    parallel_ranges(count, [&](std::size_t begin, std::size_t end) {
        for (auto i = begin; i < end; ++i) body(i);
    });
}

}  // namespace kestrune

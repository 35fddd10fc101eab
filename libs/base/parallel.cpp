#include "base/parallel.hpp"

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <vector>

namespace kestrune {

std::size_t worker_count() { return static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()); }

void parallel_tasks(std::size_t count, FunctionRef<void(std::size_t)> task) {
    if (count == 0) return;
    if (count == 1) return task(0);
    // Isolated, so that a caller who holds a lock is never handed an outer task that wants the same lock.
    tbb::this_task_arena::isolate([&] { tbb::parallel_for(std::size_t{0}, count, task, tbb::simple_partitioner()); });
}

Result<> try_parallel_tasks(std::size_t count, FunctionRef<Result<>(std::size_t)> task) {
    std::vector<Result<>> results(count);
    parallel_tasks(count, [&](std::size_t i) { results[i] = task(i); });
    for (const auto& result : results) TRY(result);
    return {};
}

void parallel_ranges(std::size_t count, FunctionRef<void(std::size_t, std::size_t)> body) {
    constexpr std::size_t ranges_per_worker = 4;

    if (count == 0) return;
    if (count < parallel_threshold) return body(0, count);
    const auto ranges = worker_count() * ranges_per_worker;
    parallel_tasks(ranges, [&](std::size_t i) { body(count * i / ranges, count * (i + 1) / ranges); });
}

}  // namespace kestrune

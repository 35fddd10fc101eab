#include "base/parallel.hpp"

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <vector>

namespace kestrune {
namespace {

#ifdef KESTRUNE_PLAIN_THREADS
/// ThreadSanitizer cannot see how oneTBB hands work over, and would report every task as a race.
void run_tasks(std::size_t count, FunctionRef<void(std::size_t)> task) {
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        // Relaxed, so that taking a task does not order it after the others and hide a race between them.
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) task(i);
    };
    std::vector<std::future<void>> workers(std::min(count, worker_count()));
    for (auto& worker : workers) worker = std::async(std::launch::async, work);
    for (auto& worker : workers) worker.get();
}
#else
void run_tasks(std::size_t count, FunctionRef<void(std::size_t)> task) {
    // Isolated, so that a caller who holds a lock is never handed an outer task that wants the same lock.
    tbb::this_task_arena::isolate([&] { tbb::parallel_for(std::size_t{0}, count, task, tbb::simple_partitioner()); });
}
#endif

}  // namespace

std::size_t worker_count() { return static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()); }

void parallel_tasks(std::size_t count, FunctionRef<void(std::size_t)> task) {
    if (count == 0) return;
    if (count == 1) return task(0);
    run_tasks(count, task);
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

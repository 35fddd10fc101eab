/*
 * Spreads numbered tasks over oneTBB's workers, or over plain threads when KESTRUNE_PLAIN_THREADS
 * is defined. `parallel_ranges` cuts a long list into ranges and `try_parallel_tasks` gives each
 * task a slot for its result; both go through `parallel_tasks`, which passes counts above 1 to
 * `run_tasks`. `pipeline_tasks` takes another way: a `Starter` launches the making, and a
 * `Handoff` tells the calling thread, item by item, when it may take.
 */
#include "base/parallel.hpp"

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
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
    // `get` also rethrows what a task threw on that worker.
    for (auto& worker : workers) worker.get();
}
#else
void run_tasks(std::size_t count, FunctionRef<void(std::size_t)> task) {
    // Isolated, so that a caller who holds a lock is never handed an outer task that wants the same lock.
    tbb::this_task_arena::isolate([&] { tbb::parallel_for(std::size_t{0}, count, task, tbb::simple_partitioner()); });
}
#endif

/// Which items are made, and what making them threw.
class Handoff {
public:
    explicit Handoff(std::size_t count) : is_made_(count) { failures_.resize(count); }

    void make(std::size_t i, FunctionRef<void(std::size_t)> make) {
        std::exception_ptr failure;
        try {
            make(i);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            // Needed although each task has its own i: elements of a `vector<bool>` share words,
            // and a waiter must not miss the change between its test and its sleep.
            const std::lock_guard lock(mutex_);
            is_made_[i] = true;
            failures_[i] = failure;
        }
        made_.notify_all();
    }

    void wait_for(std::size_t i) {
        std::unique_lock lock(mutex_);
        made_.wait(lock, [&] { return is_made_[i]; });
        if (failures_[i]) std::rethrow_exception(failures_[i]);
    }

private:
    std::mutex mutex_;
    std::condition_variable made_;
    std::vector<bool> is_made_;
    std::vector<std::exception_ptr> failures_;
};

#ifdef KESTRUNE_PLAIN_THREADS
class Starter {
public:
    void start(std::function<void()> task) { started_.push_back(std::async(std::launch::async, std::move(task))); }
    void wait() {
        for (auto& task : started_) task.get();
    }

private:
    std::vector<std::future<void>> started_;
};
#else
class Starter {
public:
    void start(std::function<void()> task) { group_.run(std::move(task)); }
    void wait() { group_.wait(); }

private:
    tbb::task_group group_;
};
#endif

}  // namespace

std::size_t worker_count() { return static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()); }

void parallel_tasks(std::size_t count, FunctionRef<void(std::size_t)> task) {
    if (count == 0) return;
    if (count == 1) return task(0);
    run_tasks(count, task);
}

Result<> try_parallel_tasks(std::size_t count, FunctionRef<Result<>(std::size_t)> task) {
    // Each task writes only its own slot, so no lock is needed, and the scan below follows the
    // index, not the order of finishing.
    std::vector<Result<>> results(count);
    parallel_tasks(count, [&](std::size_t i) { results[i] = task(i); });
    for (const auto& result : results) TRY(result);
    return {};
}

void pipeline_tasks(std::size_t count, std::size_t ahead, FunctionRef<void(std::size_t)> make,
                    FunctionRef<void(std::size_t)> take) {
    // With 0, no item would have been started when `wait_for(0)` blocks.
    ahead = std::max<std::size_t>(ahead, 1);
    // The calling thread only waits, so without a worker nothing would be made.
    if (worker_count() < 2) {
        for (std::size_t i = 0; i < count; ++i) {
            make(i);
            take(i);
        }
        return;
    }
    Handoff handoff(count);
    Starter starter;
    const auto start = [&](std::size_t i) { starter.start([&handoff, make, i] { handoff.make(i, make); }); };
    // With `ahead` 2 and `count` 5, items 0 and 1 start here, and item 2 starts once `take(0)` has
    // returned.
    for (std::size_t i = 0; i < std::min(ahead, count); ++i) start(i);
    for (std::size_t i = 0; i < count; ++i) {
        handoff.wait_for(i);
        take(i);
        if (i + ahead < count) start(i + ahead);
    }
    // `make` sets its flag before it notifies, so the last item can be taken while its task still
    // uses `handoff`.
    starter.wait();
}

void parallel_ranges(std::size_t count, FunctionRef<void(std::size_t, std::size_t)> body) {
    constexpr std::size_t ranges_per_worker = 4;

    if (count == 0) return;
    if (count < parallel_threshold) return body(0, count);
    const auto ranges = worker_count() * ranges_per_worker;
    // Each range ends where the next begins, so no item is skipped or repeated: 16,001 items in 32
    // ranges give [0, 500) first and [15500, 16001) last.
    parallel_tasks(ranges, [&](std::size_t i) { body(count * i / ranges, count * (i + 1) / ranges); });
}

}  // namespace kestrune

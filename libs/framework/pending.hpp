#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "base/function.hpp"
#include "base/owed.hpp"
#include "base/thread.hpp"

namespace kestrune {

/// The result to come of a job on a thread of its own, owed to the interface until it is collected. Dropping the
/// handle abandons the result, not the job.
template <class T>
class Pending {
public:
    /// `Disconnected` is a job that ended without a result.
    enum class Status { Running, Finished, Disconnected };

    /// `job` must own all that it uses: nobody waits for it.
    template <class Job>
    static Pending start(Job job) {
        Pending pending;
        const auto started = spawn_thread("job", [outcome = pending.outcome_, job = std::move(job)]() mutable {
            const ScopeExit report([&] { outcome->status = outcome->value ? Status::Finished : Status::Disconnected; });
            outcome->value.emplace(job());
        });
        if (!started) pending.outcome_->status = Status::Disconnected;
        return pending;
    }

    /// Never blocks.
    Status poll() const { return outcome_->status; }

    /// Only once, after `poll` has said `Finished`.
    T take() { return std::move(*outcome_->value); }

private:
    struct Outcome {
        std::optional<T> value;
        std::atomic<Status> status = Status::Running;
    };

    Pending() = default;

    std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
    Owed owed_;
};

/// Starts `job` into `slot`, unless the slot's last job has not been collected yet.
template <class T, class Job>
void spawn_pending(std::optional<Pending<T>>& slot, Job job) {
    if (!slot) slot = Pending<T>::start(std::move(job));
}

/// Empties `slot` once its job has ended, and returns the result if there is one.
template <class T>
std::optional<T> collect_pending(std::optional<Pending<T>>& slot) {
    using Status = typename Pending<T>::Status;
    const auto status = slot ? slot->poll() : Status::Running;
    if (status == Status::Running) return std::nullopt;
    auto pending = *std::exchange(slot, std::nullopt);
    if (status == Status::Disconnected) return std::nullopt;
    return std::optional<T>(std::in_place, pending.take());
}

}  // namespace kestrune

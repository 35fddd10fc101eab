#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"

namespace kestrune {

namespace detail {
Result<> spawn_thread(std::string name, std::function<void()> work);
}

/// Runs `work` on a new thread that nobody joins, so `work` must own all that it touches. It may be move-only. An
/// exception ends the thread alone: the senders that it owned are dropped, which is how the other side learns of it.
template <class Work>
Result<> spawn_thread(std::string name, Work work) {
    return detail::spawn_thread(std::move(name), [shared = std::make_shared<Work>(std::move(work))] { (*shared)(); });
}

/// The same for a listener that keeps a sender of its own, and so would never learn: after an exception, the thread
/// calls `report` with an `Error`.
template <class Work, class Report>
Result<> spawn_thread(std::string name, Work work, Report report) {
    return spawn_thread(std::move(name), [work = std::move(work), report = std::move(report)]() mutable {
        try {
            work();
        } catch (const std::exception& error) {
            report(Error{error.what()});
        }
    });
}

}  // namespace kestrune

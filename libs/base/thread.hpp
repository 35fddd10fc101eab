#pragma once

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

}  // namespace kestrune

#pragma once

#include <chrono>
#include <string>

namespace kestrune {

/// For intervals. Code that depends on time takes an `Instant` from its caller, so that tests need not wait.
using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Seconds = std::chrono::duration<float>;

/// For dates.
using WallClock = std::chrono::system_clock;
using WallTime = WallClock::time_point;

inline long long milliseconds_since(Instant start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

/// `format` is that of `strftime`; names of days and months are English.
std::string format_local_time(WallTime time, const char* format);
std::string format_utc_time(WallTime time, const char* format);

}  // namespace kestrune

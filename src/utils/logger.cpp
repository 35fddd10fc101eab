/*
 * Filters, prints and keeps log records for the whole process. The level is atomic and checked
 * without the lock; the mutex guards the ring and the print switch. Drained entries leave the
 * ring, so each is handed out once.
 */
#include "utils/logger.hpp"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "base/text.hpp"
#include "base/time.hpp"

namespace kestrune {
namespace {

struct Logger {
    std::mutex mutex;
    std::deque<LogEntry> ring;
    bool prints = true;
    std::atomic<LogLevel> level = LogLevel::Info;
};

/// Never destroyed: workers may still log while the process ends.
Logger& logger() {
    static auto* instance = new Logger;
    return *instance;
}

}  // namespace

std::string_view log_level_name(LogLevel level) {
    constexpr std::string_view names[] = {"ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
    // Levels count from 1, so `Error` finds index 0.
    return names[static_cast<std::size_t>(level) - 1];
}

void log_message(LogLevel level, std::string_view message) {
    // Dropped records cost no formatting of time and no lock.
    if (level > logger().level.load(std::memory_order_relaxed)) return;
    const auto now = WallClock::now();
    // The entry and the printed line share one reading of the clock, and are made before the lock
    // to keep it short.
    LogEntry entry{level, format_local_time(now, "%H:%M:%S"), utf8_lossy(message)};
    const auto line = fmt::format("{} [{}] - {}\n", format_local_time(now, "%Y-%m-%d %H:%M:%S"), log_level_name(level),
                                  entry.message);

    auto& log = logger();
    const std::scoped_lock lock(log.mutex);
    if (log.prints) {
        // Printing under the lock keeps lines whole and in the same order as the ring.
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    // A full ring gives up its oldest record for the new one.
    if (log.ring.size() == log_ring_capacity) log.ring.pop_front();
    log.ring.push_back(std::move(entry));
}

std::vector<LogEntry> drain_log_entries() {
    auto& log = logger();
    const std::scoped_lock lock(log.mutex);
    std::vector<LogEntry> entries(std::make_move_iterator(log.ring.begin()), std::make_move_iterator(log.ring.end()));
    // The moved-from entries are still in the ring until this removes them.
    log.ring.clear();
    return entries;
}

bool has_log_entries() {
    auto& log = logger();
    const std::scoped_lock lock(log.mutex);
    return !log.ring.empty();
}

LogLevel set_log_level(LogLevel most_detailed) { return logger().level.exchange(most_detailed); }

void silence_log_output() {
    const std::scoped_lock lock(logger().mutex);
    logger().prints = false;
}

}  // namespace kestrune

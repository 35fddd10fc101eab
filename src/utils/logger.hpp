#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <string>
#include <vector>

// One logger serves the process and any thread. A record is a line on standard output and an entry in a ring.

namespace kestrune {

enum class LogLevel : std::uint8_t { Error = 1, Warn, Info, Debug, Trace };

/// "ERROR", "WARN", "INFO", "DEBUG" or "TRACE".
std::string_view log_level_name(LogLevel level);

struct LogEntry {
    LogLevel level;
    /// Local time as "%H:%M:%S".
    std::string time;
    std::string message;
};

/// Records more detailed than the level, `LogLevel::Info` unless it is changed, are dropped.
void log_message(LogLevel level, std::string_view message);

/// The most detailed level that is kept. Returns the one before.
LogLevel set_log_level(LogLevel most_detailed);

template <class... Args>
void log_info(fmt::format_string<Args...> format, Args&&... args) {
    log_message(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
}

/// For what only someone who studies the program wants to read. Dropped at the usual level.
template <class... Args>
void log_debug(fmt::format_string<Args...> format, Args&&... args) {
    log_message(LogLevel::Debug, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void log_warn(fmt::format_string<Args...> format, Args&&... args) {
    log_message(LogLevel::Warn, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void log_error(fmt::format_string<Args...> format, Args&&... args) {
    log_message(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
}

inline constexpr std::size_t log_ring_capacity = 256;

/// Empties the ring: the latest records since the last call, oldest first.
std::vector<LogEntry> drain_log_entries();

/// Whether records have come since the ring was last emptied, from any thread.
bool has_log_entries();

/// For tests and fuzzers, whose output the records would drown. The ring is still filled.
void silence_log_output();

}  // namespace kestrune

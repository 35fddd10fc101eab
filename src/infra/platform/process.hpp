#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/process.hpp"
#include "base/result.hpp"

namespace kestrune {

/// Starts a program with our streams and environment and returns at once. It is reaped when it ends.
Result<> start_process(const Command& command);

struct OutputWatch {
    /// Each line that the program writes to its standard output or error, without its line end.
    std::function<void(std::string_view)> on_line;
    /// Its exit code, or nothing when a signal ended it. After the last line.
    std::function<void(std::optional<int>)> on_end;
    /// How often its output is looked at.
    std::chrono::milliseconds interval{100};
};

/// The same, with the program's output and end told to `watch` on a thread of its own. The output goes into a file
/// that has no name, so that a program that outlives the application writes on unharmed.
Result<> start_watched_process(const Command& command, OutputWatch watch);

struct ProcessOutput {
    /// Absent when a signal ended it.
    std::optional<int> exit_code;
    std::string standard_output;
};

/// Runs a program to its end. Its standard error is discarded.
Result<ProcessOutput> run_process(const Command& command);

/// Ends the programs that `run_process` is waiting for, so that no dialog outlives the application.
void terminate_awaited_processes();

/// Where the PATH has an executable file of this name.
std::optional<std::string> find_on_path(std::string_view name);

}  // namespace kestrune

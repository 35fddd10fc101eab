#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/process.hpp"
#include "base/result.hpp"

namespace kestrune {

/// Starts a program with our streams and environment and returns at once. It is reaped when it ends.
Result<> start_process(const Command& command);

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

#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

// The one way that a program is started. Every pipe to a child is made close-on-exec, and every child is started,
// under one lock, so that no child that is started at the same moment inherits an end of another's pipe.

namespace kestrune {

/// A program, looked up on the PATH unless it has a '/', and its arguments. No shell reads it.
using Command = std::vector<std::string>;

struct ChildStreams {
    /// A pipe to its standard input, whose writing end the parent gets.
    bool pipe_input = false;
    /// A pipe from its standard output, whose reading end the parent gets.
    bool pipe_output = false;
    bool discard_errors = false;
    /// A file, opened close-on-exec, that takes its standard output and error. -1 leaves them ours.
    int output_file = -1;
};

/// A started program, which its parent must reap, and the parent's ends of its pipes (-1 where there is none).
struct ChildProcess {
    pid_t id = -1;
    int input = -1;
    int output = -1;
};

/// Starts the program with our environment, with no signal blocked and with SIGPIPE as the system sets it, whatever
/// this process does with them.
Result<ChildProcess> spawn_child(const Command& command, ChildStreams streams = {});

struct ChildEnd {
    /// Absent when a signal ended it.
    std::optional<int> exit_code;
    /// The signal that ended it.
    int signal = 0;
};

/// Waits for the child to end and reaps it.
ChildEnd wait_for_child(pid_t child);

}  // namespace kestrune

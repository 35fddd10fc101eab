/*
 * Starts child programs with `posix_spawnp` and reaps them. `spawn_child` checks the arguments,
 * then, holding `spawn_mutex`, opens the pipes asked for, lists how the child's descriptors are to
 * be rewired and lets `spawn_locked` start the program. The child's ends of the pipes are closed
 * here on every way out; the parent's ends go to the caller, or are closed on failure. The caller
 * later gives the id to `wait_for_child`.
 */
#include "base/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

#include "base/function.hpp"

extern char** environ;

namespace kestrune {
namespace {

std::mutex spawn_mutex;

struct Pipe {
    int read = -1;
    int write = -1;
};

// Setting each end to -1 keeps the scope guard in `spawn_child` from closing the same numbers
// again after a failure.
void close_pipe(Pipe& pipe) {
    for (int* end : {&pipe.read, &pipe.write}) {
        if (*end >= 0) close(*end);
        *end = -1;
    }
}

Result<Pipe> open_pipe() {
    int ends[2];
#ifdef __APPLE__
    // macOS has no pipe2; the lock that every spawn holds keeps the ends from a child between the two calls.
    if (pipe(ends) != 0) return fail_with(system_error(errno));
    for (const int end : ends) fcntl(end, F_SETFD, FD_CLOEXEC);
#else
    if (pipe2(ends, O_CLOEXEC) != 0) return fail_with(system_error(errno));
#endif
    return Pipe{ends[0], ends[1]};
}

Result<std::vector<char*>> argument_list(const Command& command) {
    std::vector<char*> arguments;
    for (const auto& argument : command) {
        // A C string ends at its first NUL, so the program would get such an argument cut short.
        if (argument.find('\0') != std::string::npos) return fail_with(system_error(EINVAL));
        // The pointers lead into `command`, which must outlive the list.
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    if (arguments.empty()) return fail_with(system_error(ENOENT));
    arguments.push_back(nullptr);
    return arguments;
}

Result<pid_t> spawn_locked(std::vector<char*>& arguments, const posix_spawn_file_actions_t& actions) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const ScopeExit release([&] { posix_spawnattr_destroy(&attributes); });
    // The application ignores SIGPIPE, and the thread that starts a child may block signals that it needs.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags the two signal sets would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t child = 0;
    // The error number is the return value; `errno` is not the place to look.
    const int error = posix_spawnp(&child, arguments[0], &actions, &attributes, arguments.data(), environ);
    if (error != 0) return fail_with(system_error(error));
    return child;
}

}  // namespace

Result<ChildProcess> spawn_child(const Command& command, ChildStreams streams) {
    auto arguments = TRY(argument_list(command));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const ScopeExit release([&] { posix_spawn_file_actions_destroy(&actions); });

    const std::scoped_lock lock(spawn_mutex);
    Pipe input, output;
    // If the parent kept `output.write` open, it would never read an end of file from the child.
    // Declared after the lock, this guard runs while the lock is still held.
    const ScopeExit close_child_ends([&] {
        if (input.read >= 0) close(input.read);
        if (output.write >= 0) close(output.write);
    });
    const auto fail_closing = [&](Error error) -> Result<ChildProcess> {
        close_pipe(input);
        close_pipe(output);
        return fail_with(std::move(error));
    };
    if (streams.pipe_input) {
        auto opened = open_pipe();
        if (!opened) return fail_closing(opened.error());
        input = *opened;
        // The duplicate is not close-on-exec, so the program keeps it while the original ends
        // close.
        posix_spawn_file_actions_adddup2(&actions, input.read, STDIN_FILENO);
    }
    if (streams.pipe_output) {
        auto opened = open_pipe();
        if (!opened) return fail_closing(opened.error());
        output = *opened;
        posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
    }
    if (streams.discard_errors) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The actions run in the order they are added, so the file wins over both the output pipe and
    // /dev/null.
    if (streams.output_file >= 0) {
        posix_spawn_file_actions_adddup2(&actions, streams.output_file, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, streams.output_file, STDERR_FILENO);
    }

    const auto child = spawn_locked(arguments, actions);
    if (!child) return fail_closing(child.error());
    return ChildProcess{*child, input.write, output.read};
}

ChildEnd wait_for_child(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        // An interrupted wait is tried again; any other failure gives neither an exit code nor a
        // signal.
        if (errno != EINTR) return {};
    }
    // Exit code 3 gives {3, 0}; a child ended by SIGKILL gives no code and signal 9.
    if (WIFEXITED(status)) return {WEXITSTATUS(status)};
    return {std::nullopt, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

}  // namespace kestrune

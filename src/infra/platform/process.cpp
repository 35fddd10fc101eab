#include "infra/platform/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include "base/environment.hpp"
#include "base/file.hpp"
#include "base/function.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "base/thread.hpp"

extern char** environ;

namespace kestrune {
namespace {

/// Also held while a pipe is made and a program started, so that no other child inherits the pipe.
std::mutex spawn_mutex;
std::vector<pid_t>& awaited_processes() {
    static auto* processes = new std::vector<pid_t>;
    return *processes;
}

Result<pid_t> spawn(const Command& command, const posix_spawn_file_actions_t* actions) {
    std::vector<char*> arguments;
    for (const auto& argument : command) {
        if (argument.find('\0') != std::string::npos) return fail_with(system_error(EINVAL));
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    if (arguments.empty()) return fail_with(system_error(ENOENT));
    arguments.push_back(nullptr);

    // The application ignores SIGPIPE, which a child would inherit.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const ScopeExit release([&] { posix_spawnattr_destroy(&attributes); });
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t process = 0;
    const int error = posix_spawnp(&process, arguments[0], actions, &attributes, arguments.data(), environ);
    if (error != 0) return fail_with(system_error(error));
    return process;
}

std::optional<int> wait_for(pid_t process) {
    int status = 0;
    while (waitpid(process, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
}

struct PipedProcess {
    pid_t id;
    int output;
};

Result<PipedProcess> spawn_with_pipe(const Command& command) {
    const std::scoped_lock lock(spawn_mutex);
    int ends[2];
    if (pipe(ends) != 0) return fail_with(system_error(errno));
    for (const int end : ends) fcntl(end, F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto process = spawn(command, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (!process) {
        close(ends[0]);
        return fail_with(process.error());
    }
    awaited_processes().push_back(*process);
    return PipedProcess{*process, ends[0]};
}

/// A file that is gone from its folder as soon as it is made.
Result<int> nameless_file() {
    auto name = join_path(temporary_directory(), "kestrune-output-XXXXXX");
    const int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) return fail_with(system_error(errno));
    unlink(name.c_str());
    return descriptor;
}

/// Hands on the lines that have been written from `offset` on; an unfinished last line stays in `line`.
void take_new_lines(int file, std::uint64_t& offset, std::string& line, const OutputWatch& watch) {
    char buffer[4096];
    for (;;) {
        const auto count = pread(file, buffer, sizeof buffer, static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        offset += static_cast<std::uint64_t>(count);
        for (const char c : std::string_view(buffer, static_cast<std::size_t>(count))) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line.ends_with('\r')) line.pop_back();
            watch.on_line(line);
            line.clear();
        }
    }
}

std::optional<std::optional<int>> exit_if_ended(pid_t process) {
    int status = 0;
    const auto ended = waitpid(process, &status, WNOHANG);
    if (ended == 0 || (ended < 0 && errno == EINTR)) return std::nullopt;
    if (ended < 0) return std::optional<int>();
    return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
}

void watch_output(pid_t process, int file, const OutputWatch& watch) {
    std::uint64_t offset = 0;
    std::string line;
    for (;;) {
        const auto ended = exit_if_ended(process);
        take_new_lines(file, offset, line, watch);
        if (ended) {
            if (!line.empty()) watch.on_line(line);
            close(file);
            return watch.on_end(*ended);
        }
        std::this_thread::sleep_for(watch.interval);
    }
}

std::string read_to_end(int descriptor) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const auto count = read(descriptor, buffer, sizeof buffer);
        if (count > 0) text.append(buffer, static_cast<std::size_t>(count));
        if (count == 0 || (count < 0 && errno != EINTR)) return text;
    }
}

}  // namespace

Result<> start_process(const Command& command) {
    const std::scoped_lock lock(spawn_mutex);
    const auto process = TRY(spawn(command, nullptr));
    return spawn_thread("reaper", [process] { wait_for(process); });
}

Result<> start_watched_process(const Command& command, OutputWatch watch) {
    const std::scoped_lock lock(spawn_mutex);
    const int file = TRY(nameless_file());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, file, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, file, STDERR_FILENO);
    const auto process = spawn(command, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (!process) {
        close(file);
        return fail_with(process.error());
    }
    return spawn_thread("process-output",
                        [process = *process, file, watch = std::move(watch)] { watch_output(process, file, watch); });
}

Result<ProcessOutput> run_process(const Command& command) {
    const auto process = TRY(spawn_with_pipe(command));
    auto output = read_to_end(process.output);
    close(process.output);
    {
        const std::scoped_lock lock(spawn_mutex);
        std::erase(awaited_processes(), process.id);
    }
    return ProcessOutput{wait_for(process.id), std::move(output)};
}

void terminate_awaited_processes() {
    const std::scoped_lock lock(spawn_mutex);
    for (const auto process : awaited_processes()) kill(process, SIGTERM);
}

std::optional<std::string> find_on_path(std::string_view name) {
    const auto folders = environment_variable("PATH").value_or("");
    for (const auto folder : split(folders, ':')) {
        auto path = join_path(folder, name);
        if (!folder.empty() && is_regular_file(path) && access(path.c_str(), X_OK) == 0) return path;
    }
    return std::nullopt;
}

}  // namespace kestrune

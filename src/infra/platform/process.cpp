/*
 * Starts child programs through `spawn_child` in three ways: left to a reaper thread, watched line
 * by line through a temporary file, or run to the end with the output read from a pipe. The first
 * two return at once and hand the child's id to a thread that waits for it. The third blocks its
 * caller and lists the id under a mutex meanwhile, which is how `terminate_awaited_processes`
 * reaches it from another thread.
 */
#include "infra/platform/process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include "base/environment.hpp"
#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "base/thread.hpp"

namespace kestrune {
namespace {

/// Held from a start until the program is listed, so that none escapes `terminate_awaited_processes`.
std::mutex awaited_mutex;
// Never destroyed, since a thread may still be in `run_process` while static objects are torn down
// at exit. Use it only with `awaited_mutex` held.
std::vector<pid_t>& awaited_processes() {
    static auto* processes = new std::vector<pid_t>;
    return *processes;
}

/// A file that is gone from its folder as soon as it is made.
Result<int> nameless_file() {
    auto name = join_path(temporary_directory(), "kestrune-output-XXXXXX");
    const int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) return fail_with(system_error(errno));
    // The file lives on without a name until the last descriptor to it is closed.
    unlink(name.c_str());
    return descriptor;
}

/// Hands on the lines that have been written from `offset` on; an unfinished last line stays in `line`.
void take_new_lines(int file, std::uint64_t& offset, std::string& line, const OutputWatch& watch) {
    char buffer[4096];
    for (;;) {
        // Reads at our own offset and leaves the descriptor's position alone, which a program that
        // inherited the descriptor would share.
        const auto count = pread(file, buffer, sizeof buffer, static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR) continue;
        // Zero only means that we have caught up for now; the next call goes on from the same
        // offset.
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

/// Nothing while the program runs, else its exit code or nothing for a signal.
std::optional<std::optional<int>> exit_if_ended(pid_t process) {
    int status = 0;
    const auto ended = waitpid(process, &status, WNOHANG);
    if (ended == 0 || (ended < 0 && errno == EINTR)) return std::nullopt;
    // The outer optional is filled here and below: the program has ended, even if there is no exit
    // code to tell.
    if (ended < 0) return std::optional<int>();
    return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
}

void watch_output(pid_t process, int file, const OutputWatch& watch) {
    std::uint64_t offset = 0;
    std::string line;
    for (;;) {
        // Asked before the read, so that the last read finds all that the program wrote before it
        // ended. The other way round, lines written between the two steps would be lost.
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
    const auto process = TRY(spawn_child(command));
    return spawn_thread("reaper", [id = process.id] { wait_for_child(id); });
}

Result<> start_watched_process(const Command& command, OutputWatch watch) {
    const int file = TRY(nameless_file());
    const auto process = spawn_child(command, {.output_file = file});
    if (!process) {
        // No thread has taken over the descriptor yet; once one has, `watch_output` closes it.
        close(file);
        return fail_with(process.error());
    }
    return spawn_thread("process-output",
                        [id = process->id, file, watch = std::move(watch)] { watch_output(id, file, watch); });
}

Result<ProcessOutput> run_process(const Command& command) {
    ChildProcess process;
    {
        const std::scoped_lock lock(awaited_mutex);
        process = TRY(spawn_child(command, {.pipe_output = true, .discard_errors = true}));
        awaited_processes().push_back(process.id);
    }
    // Read before waiting: a program that has filled the pipe stops until someone empties it, and
    // would never end.
    auto output = read_to_end(process.output);
    close(process.output);
    {
        const std::scoped_lock lock(awaited_mutex);
        // Taken off the list before it is reaped, as the system may give a reaped id to another
        // program, which the SIGTERM would then hit.
        std::erase(awaited_processes(), process.id);
    }
    return ProcessOutput{wait_for_child(process.id).exit_code, std::move(output)};
}

void terminate_awaited_processes() {
    const std::scoped_lock lock(awaited_mutex);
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

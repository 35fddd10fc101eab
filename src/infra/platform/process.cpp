#include "infra/platform/process.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

#include "base/environment.hpp"
#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "base/thread.hpp"

namespace kestrune {
namespace {

/// Held from a start until the program is listed, so that none escapes `terminate_awaited_processes`.
std::mutex awaited_mutex;
std::vector<pid_t>& awaited_processes() {
    static auto* processes = new std::vector<pid_t>;
    return *processes;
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

Result<ProcessOutput> run_process(const Command& command) {
    ChildProcess process;
    {
        const std::scoped_lock lock(awaited_mutex);
        process = TRY(spawn_child(command, {.pipe_output = true, .discard_errors = true}));
        awaited_processes().push_back(process.id);
    }
    auto output = read_to_end(process.output);
    close(process.output);
    {
        const std::scoped_lock lock(awaited_mutex);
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

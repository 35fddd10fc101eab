#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "base/bulk.hpp"
#include "base/scratch_file.hpp"
#include "base/thread.hpp"
#include "config/folders.hpp"
#include "gui/gui_window.hpp"
#include "infra/platform/desktop.hpp"
#include "state/command_line.hpp"
#include "state/event_loop.hpp"
#include "state/load_model_file.hpp"
#include "state/state.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

/// Nothing is torn down: the user's files are already saved, and exit handlers would pull libraries from under workers
/// that are still running.
[[noreturn]] void end_process(const Result<>& outcome) {
    if (!outcome) std::fprintf(stderr, "%s\n", outcome.error().message.c_str());
    terminate_awaited_processes();
    remove_scratch_files();
    std::fflush(nullptr);
    std::_Exit(outcome ? EXIT_SUCCESS : EXIT_FAILURE);
}

void register_as_viewer(const Platform& platform) {
    if (const auto folder = user_config_directory()) {
        spawn_thread("file-handlers", [=] { register_file_handlers_once(platform, *folder); });
    }
}

[[noreturn]] void run(const std::vector<std::string>& arguments) {
    const auto start = Clock::now();
    const auto command_line = parse_command_line(arguments);
    if (command_line.preview == CommandLine::Preview::Asked) {
        end_process(fail("Preview mode is only supported on Windows"));
    }
    if (command_line.preview == CommandLine::Preview::Incomplete) {
        std::fputs("Preview mode requires --parent-hwnd and --file arguments\n", stderr);
    }

    auto config = AppConfig::load();
    const auto settings = UserSettings::load();
    settings.apply_to(config);
    const auto platform = host_platform();
    set_locale(detect_ui_locale(platform, config.language));
    register_as_viewer(platform);

    auto early_model = start_reading_startup_model(command_line.model_path, config);
    const auto window = Window::create({.title = window_title_text()});
    if (!window) end_process(fail_with(window.error()));
    State state(**window, std::move(config), settings, platform);
    hand_over_startup_model(state, command_line.model_path, std::move(early_model));
    log_info("Started in {} ms", milliseconds_since(start));

    keep_window_on_monitor(state.window, 0);
    const auto widened = widen_for_open_drawers(state.gui, state.window);
    state.window.show();
    // Only a window that shows has the window system's frame round it, which must fit on the monitor too.
    keep_window_on_monitor(state.window, 0);
    if (widened) state.window.wait_for_size(*widened);
    end_process(run_event_loop(state));
}

}  // namespace
}  // namespace kestrune

int main(int argc, char** argv) {
    kestrune::return_large_blocks_when_freed();
    // A closed pipe or socket is an error of that write, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    kestrune::run({argv + 1, argv + argc});
}

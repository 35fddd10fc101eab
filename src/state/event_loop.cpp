#include "state/event_loop.hpp"

#include <SDL.h>

#include <thread>

#include "state/state.hpp"

namespace kestrune {
namespace {

Clock::duration frame_interval(std::uint32_t target_fps) {
    return target_fps == 0 ? Clock::duration::zero() : Clock::duration(std::chrono::seconds(1)) / target_fps;
}

void handle_pending_events(State& state) {
    for (SDL_Event event; SDL_PollEvent(&event);) {
        state.handle_event(event);
        if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) SDL_free(event.drop.file);
    }
}

}  // namespace

Result<> run_event_loop(State& state) {
    // A signal to quit does not wake SDL's wait.
    constexpr int longest_wait_ms = 250;

    const auto interval = frame_interval(state.config.render.target_fps);
    auto last_frame = Clock::now() - interval;
    for (;;) {
        std::this_thread::sleep_until(last_frame + interval);
        handle_pending_events(state);
        if (state.gui.quit_requested) return {};
        if (state.window.is_minimized()) {
            SDL_WaitEventTimeout(nullptr, longest_wait_ms);
            continue;
        }
        const auto now = Clock::now();
        TRY(state.run_frame(now - std::exchange(last_frame, now)));
    }
}

}  // namespace kestrune

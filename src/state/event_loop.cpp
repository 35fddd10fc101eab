#include "state/event_loop.hpp"

#include <SDL.h>

#include <thread>

#include "model/library_file.hpp"
#include "state/state.hpp"

namespace kestrune {
namespace {

/// A signal to quit does not wake SDL's wait.
constexpr auto longest_wait = std::chrono::milliseconds(250);

/// Returns whether there were any.
bool handle_pending_events(State& state) {
    bool any = false;
    for (SDL_Event event; SDL_PollEvent(&event); any = true) {
        state.handle_event(event);
        if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) SDL_free(event.drop.file);
    }
    return any;
}

/// Until an event comes or `until` has passed, whichever is first, but no longer than a signal may wait.
void wait_for_event(std::optional<Instant> until) {
    auto wait = longest_wait;
    if (until) wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()));
    if (wait.count() > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(wait.count()));
}

/// A library save that another window held up gets one more try, as nothing after this would make it.
Result<> leave(State& state) {
    if (state.gui.library.save_due) save_library_or_log(state.gui.library);
    return {};
}

}  // namespace

Result<> run_event_loop(State& state) {
    auto pacing = start_frame_pacing(state.config.render.target_fps, Clock::now());
    for (;;) {
        const auto demand = frame_demand(state, Clock::now());
        const auto due = next_frame_due(pacing, demand);
        const bool rests = !demand.moving;
        if (rests) {
            wait_for_event(due);
            // Input that wakes a resting window is still taken at no more than the frame rate.
            std::this_thread::sleep_until(pacing.last_frame + pacing.interval);
        } else {
            std::this_thread::sleep_until(*due);
        }
        if (handle_pending_events(state)) note_input(pacing);
        if (state.gui.quit_requested) return leave(state);
        if (state.window.is_minimized()) {
            SDL_WaitEventTimeout(nullptr, static_cast<int>(longest_wait.count()));
            continue;
        }
        const auto now = Clock::now();
        if (rests && pacing.settling_frames == 0 && (!due || now < *due)) continue;
        const auto time = begin_paced_frame(pacing, now, rests);
        TRY(state.run_frame(time.step, time.rested));
    }
}

}  // namespace kestrune

#include <algorithm>

#include "base/owed.hpp"
#include "state/event_loop.hpp"
#include "state/state.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

bool is_playing(std::span<const RuntimeSceneGraph> graphs) {
    return std::ranges::any_of(graphs, [](const auto& graph) { return graph.playback == PlaybackState::Playing; });
}

/// A thumbnail that waits for the renderer, or for the board to take a step that it takes once a frame.
bool has_thumbnail_step(const State& state) {
    const auto& scheduler = state.thumbnail_scheduler;
    return scheduler.from_worker || scheduler.of_loaded_model ||
           has_thumbnails_on_the_way(state.gui.thumbnails, scheduler.worker.has_value());
}

/// What changes from one frame to the next by itself, on this thread. A record that a worker logs may open the log
/// panel. What the workers and dialogs will hand over is owed to this thread, and counted where it is owed.
bool is_moving(const State& state) {
    const auto& gui = state.gui;
    return !state.startup.load_done || gui.splash || !state.commands.empty() || !gui.forwarded_actions.empty() ||
           state.camera.transition || state.sky.progress < 1.0f || is_playing(state.model.scene_graphs()) ||
           gui.preview.pending_preview || gui.widening.width_phase == WidthPhase::Restoring ||
           state.interface_due == Clock::duration::zero() || has_log_entries() || state.renderer.has_work_in_flight() ||
           has_thumbnail_step(state);
}

}  // namespace

FrameDemand frame_demand(const State& state, Instant now) {
    if (is_moving(state) || owes_the_interface()) return {.moving = true};
    std::optional<Clock::duration> timer = state.interface_due;
    for (const auto due : {thumbnail_cache_prune_due(state.gui.thumbnails), state.gui.library.save_due}) {
        if (!due) continue;
        const auto until_due = std::max(*due - now, Clock::duration::zero());
        timer = std::min(timer.value_or(until_due), until_due);
    }
    return {.timer = timer};
}

}  // namespace kestrune

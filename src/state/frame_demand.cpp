#include <algorithm>

#include "state/event_loop.hpp"
#include "state/state.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

template <class... Slots>
bool any_running(const Slots&... slots) {
    return (slots.has_value() || ...);
}

bool is_playing(std::span<const RuntimeSceneGraph> graphs) {
    return std::ranges::any_of(graphs, [](const auto& graph) { return graph.playback == PlaybackState::Playing; });
}

bool is_fetching_environment(const HdrPresetStatuses& statuses) {
    using Stage = HdrPresetStatus::Stage;
    return std::ranges::any_of(statuses, [](const auto& status) {
        return status.stage == Stage::Downloading || status.stage == Stage::Loading;
    });
}

bool has_thumbnail_job(const ThumbnailScheduler& scheduler) {
    return scheduler.is_job_in_flight || scheduler.from_worker || scheduler.of_loaded_model;
}

/// The results that a worker or a native dialog will hand over; a pending slot is emptied when its result is taken.
bool awaits_a_worker(const State& state) {
    const auto& gui = state.gui;
    const auto& dialogs = gui.dialogs;
    const bool awaits_dialog_or_job =
        any_running(dialogs.open_model_pending, dialogs.image_picker_pending, dialogs.report_save_pending,
                    dialogs.raw_export_pending, dialogs.report_saving, dialogs.raw_export_saving,
                    gui.library_activity.delete_pending, gui.library_activity.path_check_pending,
                    gui.settings.blender_picker, gui.feedback.upload);
    const bool loads_preview = std::ranges::any_of(gui.model_info.materials.previews,
                                                   [](const auto& entry) { return entry.second.loader.has_value(); });
    return awaits_dialog_or_job || loads_preview || gui.generation.is_running() || is_busy(gui.updater.state) ||
           is_fetching_environment(state.environment.library.statuses) || state.renderer.has_work_in_flight() ||
           has_thumbnail_job(state.thumbnail_scheduler) ||
           has_thumbnails_on_the_way(gui.thumbnails, state.thumbnail_scheduler.worker.has_value());
}

/// What changes from one frame to the next by itself. A record that a worker logs may open the log panel.
bool is_moving(const State& state) {
    const auto& gui = state.gui;
    return !state.startup.load_done || gui.splash || !state.commands.empty() || !gui.forwarded_actions.empty() ||
           state.camera.transition || state.sky.progress < 1.0f || is_playing(state.model.scene_graphs()) ||
           gui.preview.pending_preview || gui.widening.width_phase == WidthPhase::Restoring ||
           state.interface_due == Clock::duration::zero() || has_log_entries();
}

}  // namespace

FrameDemand frame_demand(const State& state, Instant now) {
    if (is_moving(state) || awaits_a_worker(state)) return {.moving = true};
    std::optional<Clock::duration> timer = state.interface_due;
    for (const auto due : {thumbnail_cache_prune_due(state.gui.thumbnails), state.gui.library.save_due}) {
        if (!due) continue;
        const auto until_due = std::max(*due - now, Clock::duration::zero());
        timer = std::min(timer.value_or(until_due), until_due);
    }
    return {.timer = timer};
}

}  // namespace kestrune

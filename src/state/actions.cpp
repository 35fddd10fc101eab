/*
 * Carries out what the interface asks for, in `State::process_actions`. `take_action` either deals
 * with a forwarded action at once or puts a command on `state.commands`; `execute` then applies
 * that queue to the state. Because the actions are taken before the queue is drained, a command
 * they add runs in the same call.
 */
#include <algorithm>

#include "scene/playback.hpp"
#include "state/load_model_file.hpp"
#include "state/sky.hpp"
#include "state/state.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

void execute(State& state, const LoadModelFile& load) { load_model_file(state, load.path, "file picker"); }

void execute(State& state, const action::OpenLibraryEntry& open) { load_model_file(state, open.path, "model library"); }

void execute(State& state, const action::SetShadingMode& set) {
    auto& view = state.gui.view;
    view.shading_mode = set.mode;
    // A matcap belongs to solid shading alone, so choosing another mode drops it; `SetMatcap`
    // keeps the same rule.
    if (set.mode != ShadingMode::Solid) view.matcap.reset();
    if (set.mode == ShadingMode::Wireframe) view.wireframe_overlay = true;
}

void execute(State& state, const action::SetMatcap& set) {
    auto& view = state.gui.view;
    // Clearing works in every mode, but setting one outside solid shading is ignored.
    if (!set.matcap || view.shading_mode == ShadingMode::Solid) view.matcap = set.matcap;
}

void execute(State& state, const action::FadeSky& fade) { fade_sky(state.sky, fade.palette); }

void execute(State& state, const action::SetCameraAngles& set) {
    turn_camera_to(state.camera, set.yaw, set.pitch, state.time);
}

void execute(State& state, const action::ViewportClick& click) {
    const auto viewport = state.viewport();
    const auto bounds = state.model.runtime ? state.model.runtime->bounds : std::nullopt;
    // Only the bounding box is tested, so a click in an empty corner of it keeps the selection.
    // Without a model or bounds, every click clears it.
    if (bounds && view_ray_hits(state.camera, viewport.aspect(), viewport.to_view(click.position), *bounds)) return;
    state.model.selection.clear();
    state.gui.model.selection.reset();
}

void control(RuntimeSceneGraph& graph, const action::PlayClip& play) { play_clip(graph, play.clip); }
void control(RuntimeSceneGraph& graph, const action::PauseAnimation&) { pause_playback(graph); }
void control(RuntimeSceneGraph& graph, const action::ResumeAnimation&) { resume_playback(graph); }
void control(RuntimeSceneGraph& graph, const action::StopAnimation&) { stop_playback(graph); }
void control(RuntimeSceneGraph& graph, const action::SetAnimationSpeed& set) { graph.speed = set.speed; }
void control(RuntimeSceneGraph& graph, const action::SetAnimationLooping& set) { graph.looping = set.looping; }
void control(RuntimeSceneGraph& graph, const action::SeekAnimation& seek) { seek_playback(graph, seek.time); }

// Picks out the commands that have a `control` overload. Those overloads must stand above this
// concept: they are in the unnamed namespace, where argument-dependent lookup would not find later
// ones.
template <class Control>
concept PlaybackControl = requires(RuntimeSceneGraph& graph, Control command) {
    control(graph, command);
};

void execute(State& state, const PlaybackControl auto& command) {
    for (auto& graph : state.model.scene_graphs()) control(graph, command);
}

void execute(State& state, const action::SetTextureSlots& set) {
    state.model.switches.texture_slot_flags = set.enabled;
}

void execute(State& state, const action::SetVertexColors& set) {
    state.model.switches.vertex_color_flags = set.enabled;
}

void execute(State& state, const action::SetMeshVisibility& set) { state.model.switches.mesh_visibility = set.visible; }

void execute(State& state, const action::SetMeshSelection& set) {
    // No list means nothing selected, the same as an empty one.
    state.model.selection = set.draw_units.value_or(std::vector<std::size_t>());
}

// Callers change the running state first, so a failed save costs only the stored preference: it is
// logged, and the choice still holds for this run.
void save_preference(std::string_view what, std::optional<std::string> UserSettings::*field, const std::string& value) {
    const auto saved = UserSettings::update([&](UserSettings& settings) { settings.*field = value; });
    if (!saved) log_error("Failed to save {} preference: {}", what, saved.error().message);
}

void execute(State& state, const action::SetLanguage& set) {
    set_locale(set.code);
    // After `set_locale`, so that any translated part of the title comes in the new language.
    state.window.set_title(window_title(state.titled_model_path));
    save_preference("language", &UserSettings::language, set.code);
}

void execute(State& state, const action::SetTheme& set) {
    state.gui.theme.theme_name = set.name;
    save_preference("theme", &UserSettings::theme, set.name);
}

void execute(State& state, const action::SetAmbientSource& set) {
    state.gui.lighting.ambient_source = set.source;
    save_preference("ambient source", &UserSettings::ambient_source,
                    set.source == AmbientSource::Color ? "color" : "hdri");
}

// Actions that `AppCommand` can hold unchanged wait in the queue; the overloads below act at once
// or queue a `LoadModelFile` instead.
void take_action(State& state, const AlternativeOf<action::Queued> auto& command) { state.commands.push_back(command); }

void take_action(State& state, const action::LoadModel& load) { state.commands.push_back(LoadModelFile{load.path}); }

void take_action(State& state, const action::SaveApiConfig&) { save_api_config(state.gui.api); }

void take_action(State& state, const action::StartGeneration& start) {
    start_generation(state.gui.generation, state.gui.api, state.gui.services, start.request);
}

void take_action(State& state, const action::CancelGeneration&) { cancel_generation(state.gui.generation); }

void take_action(State& state, const action::ResetGenerationStatus&) {
    state.gui.generation.status = generation_status::Idle{};
}

void take_action(State& state, const action::OpenGeneratedModel& open) {
    // Nothing is queued when no path comes back for this index.
    if (const auto path = take_generated_model(state.gui.generation, open.index)) {
        state.commands.push_back(LoadModelFile{*path});
    }
}

/// Several failures are shown nowhere but in the log, so an error opens it.
void show_new_log_entries(GuiState& gui) {
    auto entries = drain_log_entries();
    // Counted before the entries are moved into the log.
    if (std::ranges::count(entries, LogLevel::Error, &LogEntry::level) > 0) show_log_panel(gui.drawers);
    gui.log.append(std::move(entries));
}

}  // namespace

void State::process_actions() {
    poll_online_services(gui);
    show_new_log_entries(gui);
    for (const auto& action : std::exchange(gui.forwarded_actions, {})) {
        std::visit([&](const auto& kind) { take_action(*this, kind); }, action);
    }
    // The queue is swapped out first, so a command that adds another neither disturbs this loop
    // nor extends it; the new one waits for the next call.
    for (const auto& command : std::exchange(commands, {})) {
        std::visit([&](const auto& kind) { execute(*this, kind); }, command);
    }
}

}  // namespace kestrune

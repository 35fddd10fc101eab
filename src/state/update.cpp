/*
 * Advances everything that changes with time between two frames. The step is capped first, and the
 * splash, sky, camera and animation all go by the capped time. Queued actions run in the middle,
 * so the lighting, environment and playback steps after them work on their outcome.
 */
#include <algorithm>

#include "scene/playback.hpp"
#include "state/sky.hpp"
#include "state/state.hpp"

namespace kestrune {
namespace {

/// A longer gap between frames is a load or a hidden window, not time that the user watched.
constexpr Seconds longest_step{0.25f};
constexpr Seconds splash_fade_duration{0.3f};

void fade_splash(std::optional<Splash>& splash, Seconds elapsed) {
    if (!splash) return;
    // A step of 0.03 s takes a tenth off the opacity.
    splash->opacity -= elapsed / splash_fade_duration;
    if (splash->opacity <= 0.0f) splash.reset();
}

void update_lighting(LightingSettings& lighting, float environment_turn) {
    constexpr float full_turn = 360.0f;
    constexpr float brightest_sun = 5.0f;

    lighting.directional_intensity = std::clamp(lighting.directional_intensity, 0.0f, brightest_sun);
    if (environment_turn == 0.0f) return;
    const float rotation = std::fmod(lighting.environment_rotation + environment_turn, full_turn);
    // `fmod` keeps the sign of its input, so a turn of -30 from 0 gives -30, and adding 360 makes
    // it 330. The second `fmod` brings a positive 10, now 370, back to 10.
    lighting.environment_rotation = std::fmod(rotation + full_turn, full_turn);
}

void mirror_playback(PlaybackView& view, const RuntimeSceneGraph& graph) {
    view.state = graph.playback;
    // A stopped graph leaves the clip selected in the interface alone.
    if (graph.playback != PlaybackState::Stopped) view.clip = view.selected_clip = graph.clip;
    view.time = graph.time;
    // The selection may lie beyond this graph's clips, as when it has none; the duration is then
    // 0.
    view.duration = view.selected_clip < graph.clips.size() ? graph.clips[view.selected_clip].duration : 0.0f;
    view.speed = graph.speed;
    view.looping = graph.looping;
}

void update_animation(std::span<RuntimeSceneGraph> graphs, PlaybackView& view, Seconds elapsed) {
    for (auto& graph : graphs) advance_playback(graph, elapsed.count());
    // Every graph advances, but the interface shows only the leading one.
    if (const auto* graph = leading_graph(graphs)) mirror_playback(view, *graph);
}

}  // namespace

void State::update(Seconds elapsed) {
    elapsed = std::min(elapsed, longest_step);
    time += std::chrono::duration_cast<Clock::duration>(elapsed);

    if (startup.load_done) fade_splash(gui.splash, elapsed);
    advance_sky(sky, elapsed);
    advance_camera(camera, time);
    process_actions();

    camera.orthographic = config.environment.preset(gui.theme.theme_name).orthographic;
    // Taking the turn resets it to 0, so each drag movement counts once.
    update_lighting(gui.lighting, std::exchange(viewport_input.environment_turn, 0.0f));
    update_environment(environment, gui.environment, renderer);
    update_animation(model.scene_graphs(), gui.playback, elapsed);
}

}  // namespace kestrune

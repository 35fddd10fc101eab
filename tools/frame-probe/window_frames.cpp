#include "frames.hpp"
#include "render/gpu/device.hpp"
#include "state/state.hpp"

namespace kestrune::probe {
namespace {

Result<> finish_frames(State& state, int count, Motion motion = Motion::Still) {
    constexpr Seconds frame_time{0.1f};
    for (int i = 0; i < count; ++i) {
        if (motion == Motion::Orbit) orbit_camera(state.camera, {4, 0});
        TRY(state.run_frame(frame_time));
        gpu::wait_until_idle();
    }
    return {};
}

}  // namespace

Result<Seconds> window_frame_cost(const std::string& model_path, Motion motion) {
    // Enough for the splash to fade, the camera to fly in, the sidebar to open and the thumbnail to be taken.
    constexpr int settling_frames = 40;
    const int timed_frames = motion == Motion::Still ? 200 : 40;

    const auto window = TRY(Window::create({.offscreen = true}));
    State state(*window, {}, {}, host_platform());
    state.startup.model_path = model_path;
    TRY(finish_frames(state, settling_frames));
    if (!state.model.runtime) return fail("{} did not load", model_path);

    const auto start = Clock::now();
    TRY(finish_frames(state, timed_frames, motion));
    return Seconds(Clock::now() - start) / timed_frames;
}

Result<Seconds> launch_cost(const std::optional<std::string>& model_path) {
    const auto start = Clock::now();
    const auto window = TRY(Window::create({.offscreen = true}));
    State state(*window, AppConfig::load(), UserSettings::load(), host_platform());
    state.startup = {.model_path = model_path, .load_done = !model_path};
    TRY(finish_frames(state, model_path ? 2 : 1));
    return Clock::now() - start;
}

Result<Seconds> bare_window_cost() {
    const auto start = Clock::now();
    const auto window = TRY(Window::create({.offscreen = true}));
    const auto target = gpu::Framebuffer::window({window->size().width, window->size().height});
    const gpu::Pass pass("Clear", target, Vec4(0.0f));
    gpu::wait_until_idle();
    return Clock::now() - start;
}

}  // namespace kestrune::probe

/*
 * Measures what the viewer costs in an off-screen window: processor time while idle, wall time per
 * frame, and wall time to launch, with a bare cleared window for comparison. The frame and launch
 * costs step the state through finish_frames, while the idle cost runs the real event loop and
 * ends it with a timed quit. The idle and frame costs let the state settle and check that the
 * model loaded before their clock starts.
 */
#include <SDL.h>
#include <sys/resource.h>

#include "frames.hpp"
#include "render/gpu/device.hpp"
#include "state/event_loop.hpp"
#include "state/state.hpp"

namespace kestrune::probe {
namespace {

Result<> finish_frames(State& state, int count, Motion motion = Motion::Still) {
    // A fixed step, so 40 frames advance the state by 4 seconds however fast they run.
    constexpr Seconds frame_time{0.1f};
    for (int i = 0; i < count; ++i) {
        if (motion == Motion::Orbit) orbit_camera(state.camera, {4, 0});
        TRY(state.run_frame(frame_time));
        // Waiting inside the loop puts each frame's graphics work into the measured time, not just
        // its submission.
        gpu::wait_until_idle();
    }
    return {};
}

// User plus system time of the whole process, so work on background threads counts too.
Seconds processor_time() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return Seconds(time.tv_sec) + Seconds(time.tv_usec * 1e-6f); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// Runs the application's own loop until a quit arrives after `duration`.
Result<> run_loop_for(State& state, std::chrono::milliseconds duration) {
    // SDL calls this on its timer thread, where pushing an event is allowed. Returning 0 keeps the
    // timer from repeating.
    const auto push_quit = [](std::uint32_t, void*) -> std::uint32_t {
        SDL_Event quit{.type = SDL_QUIT};
        SDL_PushEvent(&quit);
        return 0;
    };
    // idle_cost runs the loop twice on one state, so a request left from the first run must not
    // end the second.
    state.gui.quit_requested = false;
    const auto timer = SDL_AddTimer(static_cast<std::uint32_t>(duration.count()), push_quit, nullptr);
    if (timer == 0) return fail("no timer: {}", SDL_GetError());
    return run_event_loop(state);
}

}  // namespace

Result<Seconds> idle_cost(const std::string& model_path) {
    // Long enough for the load, the splash, the camera's flight and the first thumbnails.
    constexpr std::chrono::milliseconds settling{6000}, measured{4000};

    if (SDL_InitSubSystem(SDL_INIT_TIMER) != 0) return fail("no timer: {}", SDL_GetError());
    const auto window = TRY(Window::create({.offscreen = true}));
    State state(*window, {}, {}, host_platform());
    state.startup.model_path = model_path;
    TRY(run_loop_for(state, settling));
    if (!state.model.runtime) return fail("{} did not load", model_path);

    const auto start = processor_time();
    TRY(run_loop_for(state, measured));
    // Processor seconds per second of wall time: 0.2 s used over the measured 4 s gives 0.05.
    return (processor_time() - start) / Seconds(measured).count();
}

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
    // Without a path there is nothing to load, so load_done starts true and one frame is run
    // instead of two.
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

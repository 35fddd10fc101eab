#pragma once

#include <deque>
#include <future>

#include "config/user_settings.hpp"
#include "gui/gui_state.hpp"
#include "model/thumbnail_scheduler.hpp"
#include "render/renderer.hpp"
#include "state/app_command.hpp"
#include "state/online.hpp"
#include "state/viewport_input.hpp"

namespace kestrune {

/// The model in the viewport, and what has been switched and selected in it.
struct LoadedModel {
    /// Null before the first load and after a failed one.
    std::shared_ptr<RuntimeModel> runtime;
    ModelSwitches switches;
    std::vector<std::size_t> selection;

    std::span<RuntimeSceneGraph> scene_graphs() const {
        return runtime ? runtime->scene_graphs : std::span<RuntimeSceneGraph>();
    }
};

/// The command line's model, read on a thread of its own from before the window is made.
struct EarlyModel {
    std::string path;
    Instant start;
    std::future<Result<RuntimeModel>> model;
};

struct Startup {
    /// From the command line.
    std::optional<std::string> model_path;
    /// Its read, where it was started early (`start_reading_startup_model`).
    std::optional<EarlyModel> early_model;
    /// The splash fades once the start-up load is done.
    bool load_done = false;
};

/// The application. Only the main thread touches it, and the window outlives it.
struct State {
    /// `config` has the user's settings applied.
    State(Window& window, AppConfig config, const UserSettings& settings, Platform platform);

    /// The interface sees an event first; what it leaves goes to the camera and the command queue.
    void handle_event(const SDL_Event& event);

    /// One turn of the loop: `update`, `render`, and after the first of them the start-up load. `rested` is the time
    /// that the window waited for input beyond `elapsed`. Fails only when the application cannot go on.
    Result<> run_frame(Seconds elapsed, Seconds rested = Seconds(0));

    /// Everything that happens between two frames.
    void update(Seconds elapsed);
    /// Takes the workers' results, the log and the forwarded actions, then carries out the queued commands.
    void process_actions();
    /// Draws the scene, and the interface over it, into the window's back buffer.
    ui::FrameOutput render(Seconds elapsed, Seconds rested = Seconds(0));

    ViewportArea viewport() const { return viewport_in(window, gui.viewport_rect); }

    Window& window;
    /// The file that the window's title names: the last model that loaded, kept through a failed load.
    std::optional<std::string> titled_model_path;
    const AppConfig config;
    Renderer renderer;
    GuiState gui;

    Startup startup;
    std::deque<AppCommand> commands;
    /// What eased moves go by. It does not count the time lost in a load, so that none of them is skipped.
    Instant time;

    LoadedModel model;
    ThumbnailScheduler thumbnail_scheduler;

    /// How soon the interface's last frame asked for another, input or not.
    std::optional<Clock::duration> interface_due;

    Camera camera;
    ViewportInput viewport_input;
    SkyFade sky;
    EnvironmentSupply environment{open_environment_library(config.services)};
};

}  // namespace kestrune

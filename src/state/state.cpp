/*
 * Builds the application's state, routes its events and runs its frames. A frame goes through
 * update, scene, thumbnails and interface to the screen, and then the start-up load gets its turn.
 * Events change the state between frames: a dropped file becomes a queued command, and input that
 * the interface leaves moves the camera.
 */
#include "state/state.hpp"

#include <SDL.h>

#include "base/embedded.hpp"
#include "gui/gui_window.hpp"
#include "gui/scene_theme.hpp"
#include "image/decode.hpp"
#include "infra/platform/desktop.hpp"
#include "model/model_paths.hpp"
#include "render/gpu/device.hpp"
#include "state/load_model_file.hpp"
#include "state/thumbnails.hpp"
#include "utils/app_error.hpp"

namespace kestrune {

EmbeddedFiles brand_artwork();

namespace {

Image brand_image(std::string_view name) { return decode_image_bytes(find_embedded(brand_artwork(), name)).value(); }

/// The Finder's requests to open a document arrive as drops too.
void open_dropped_file(State& state, const std::string& path) {
    // Only files of a supported kind lose the quarantine mark. Others are queued all the same, so
    // the command decides what becomes of them.
    if (is_supported_model_path(path)) remove_quarantine(state.gui.platform, path);
    state.commands.push_back(LoadModelFile{path});
}

// Gathers what the renderer needs for one picture from the scene, the interface and the
// configuration.
Frame describe_frame(const State& state) {
    const auto& gui = state.gui;
    const auto viewport = state.viewport();
    Frame frame{.surface_size = {state.window.size().width, state.window.size().height},
                .viewport_rect = viewport.rect,
                .scale_factor = viewport.scale_factor,
                .camera = {state.camera.view_matrix(), state.camera.projection_matrix(viewport.aspect())},
                .view = gui.view,
                .lighting = gui.lighting,
                .sky = state.sky,
                .switches = state.model.switches,
                .selection = state.model.selection,
                .show_skeleton = gui.model.show_skeleton};
    // These masks narrow the frame's own copy of the view, so the switches in `gui` keep their
    // values and take effect again once the condition holds.
    frame.view.cast_shadows &= state.config.render.shadow_enabled;
    frame.view.hdri_background &=
        theme_shows_background(gui.theme.theme_name) && gui.lighting.ambient_source == AmbientSource::Hdri;
    frame.view.ground_grid &= state.startup.load_done;
    return frame;
}

}  // namespace

// `gui` is built from the member `config`, as the parameter has been moved from by then. This
// needs `config` to be declared before `gui`.
State::State(Window& main_window, AppConfig app_config, const UserSettings& settings, Platform platform)
    : window(main_window), config(std::move(app_config)), gui(config, std::move(platform)) {
    window.set_icon(brand_image("icon.png"));
    gui.splash = Splash{ui::Texture(brand_image("splash.png"))};
    thumbnail_scheduler.worker = start_thumbnail_render_worker(thumbnail_scheduler.thumbnail_import_paused);
    gui.feedback.system_info.gpu = gpu::device().name;

    apply_scene_theme(gui.view, config.environment.preset(config.ui.theme));
    gui.theme.sky_palette = scene_theme_for(config.environment, config.ui.theme);
    if (settings.ambient_source == "color") gui.lighting.ambient_source = AmbientSource::Color;

    const auto& behind_splash = config.background_color;
    // With both ends alike the sky is one flat colour at any progress, and the first real palette
    // fades in from it.
    sky.start = sky.target = {.top = behind_splash, .bottom = behind_splash, .mid = behind_splash};
}

void State::handle_event(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        gui.quit_requested = true;
    } else if (event.type == SDL_DROPFILE) {
        open_dropped_file(*this, event.drop.file);
    } else if (!handle_gui_event(gui, window, event)) {
        handle_viewport_event(viewport_input, camera, viewport(), event);
    }
}

ui::FrameOutput State::render(Seconds elapsed, Seconds rested) {
    // Described before the interface runs, so what the interface changes in this frame reaches the
    // scene in a later one.
    const auto frame = describe_frame(*this);
    renderer.render_frame(frame);
    advance_thumbnails(*this);
    auto output = run_gui_frame(gui, window, gpu::Framebuffer::window(frame.surface_size),
                                {.delta_time = elapsed.count(),
                                 .rested = rested.count(),
                                 .yaw = camera.orbit.yaw,
                                 .pitch = camera.orbit.pitch});
    // Cleared first, so that an earlier deadline does not linger when the interface asks for no
    // further frame.
    interface_due.reset();
    if (output.next_frame_in) {
        interface_due =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*output.next_frame_in));
    }
    return output;
}

Result<> State::run_frame(Seconds elapsed, Seconds rested) {
    update(elapsed);
    render(elapsed, rested);
    window.present();
    // Asked once the frame's drawing has been issued. Running out of memory is the one device
    // error that ends the loop here.
    if (gpu::take_error() == gpu::DeviceError::OutOfMemory) {
        return fail_with<Error>(AppError{AppError::Kind::OutOfMemory, "the graphics device has no memory left"});
    }
    // Comes after `present`, so the window already shows a frame with the splash while a load
    // holds up this thread. Later calls do nothing.
    load_startup_model(*this);
    return {};
}

}  // namespace kestrune

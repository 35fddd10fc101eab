/*
 * Loads a model on another thread while the window and renderer are made, poses it if asked, draws
 * one frame and reads the pixels back. The model is posed while it is still mutable, then moved
 * into a shared const pointer for the renderer. The counts are returned only if the load, the
 * drawing and any PNG output succeed.
 */
#include <future>

#include "base/file.hpp"
#include "config/app_config.hpp"
#include "image/encode.hpp"
#include "infra/platform/window.hpp"
#include "loaders/load_model.hpp"
#include "probe.hpp"
#include "render/gpu/device.hpp"
#include "render/gpu/readback.hpp"
#include "render/renderer.hpp"
#include "scene/camera.hpp"
#include "scene/playback.hpp"

namespace kestrune::probe {
namespace {

/// What the window shows once the camera has flown in, in the dark theme.
Frame home_frame(const RuntimeModel& model, PixelSize size) {
    Camera camera;
    // A model without bounds is drawn from the default camera.
    if (model.bounds) frame_bounds(camera, *model.bounds, {});
    finish_camera_transition(camera);

    const auto theme = AppConfig().environment.dark;
    const SkyPalette sky{theme.sky_top_color, theme.sky_bottom_color, theme.sky_mid_color, SkyStyle::RadialGradient};
    // Cast before dividing: 1600 by 900 must give 1.78, where integer division would give 1.
    const float aspect = static_cast<float>(size.width) / static_cast<float>(size.height);
    return {.surface_size = {size.width, size.height},
            .camera = {camera.view_matrix(), camera.projection_matrix(aspect)},
            .sky = {sky, sky}};
}

// Applies the same clip index to every scene graph. Pausing holds the time that is then sought,
// and the zero-length advance comes last to bring the graph to that time without moving past it.
void pose(RuntimeModel& model, std::size_t clip, float seconds) {
    for (auto& graph : model.scene_graphs) {
        play_clip(graph, clip);
        pause_playback(graph);
        seek_playback(graph, seconds);
        advance_playback(graph, 0.0f);
    }
}

}  // namespace

Result<Counts> draw_stage(const Request& request) {
    // Read while the window is made, as the application reads the file that it is started with.
    auto reading = std::async(std::launch::async, [&] { return load_runtime_model(request.path); });
    const auto window = TRY(Window::create({.offscreen = true}));
    Renderer renderer;
    auto loaded = TRY(reading.get());
    if (request.clip || request.seconds) pose(loaded, request.clip.value_or(0), request.seconds.value_or(0.0f));
    const auto model = std::make_shared<const RuntimeModel>(std::move(loaded));
    renderer.install_model(model);

    const Frame frame = home_frame(*model, window->size());
    renderer.render_frame(frame);
    const Image picture = gpu::read_pixels(gpu::Framebuffer::window(frame.surface_size));
    // Checked after the readback, so that an error raised by either the drawing or the reading
    // fails the stage.
    if (gpu::take_error()) return fail("the graphics device reported an error");

    if (!request.png_path.empty()) {
        const auto png = TRY(encode_png(picture));
        TRY(write_file(request.png_path, png));
    }
    return counts_of(*model);
}

}  // namespace kestrune::probe

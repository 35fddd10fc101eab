/*
 * Runs the application's interface without a real window: its size and scale are plain numbers
 * handed to each frame. Normally a frame is the whole interface, but once a body is set it is only
 * that body in a drawer. Actions pile up until a test takes them, and a screenshot draws the last
 * frame's output into an offscreen target.
 */
#include "support/gui_harness.hpp"

#include "base/file.hpp"
#include "framework/theme.hpp"
#include "gui/drawer_layout.hpp"
#include "gui/theme.hpp"
#include "image/encode.hpp"
#include "render/gpu/readback.hpp"
#include "support/files.hpp"
#include "utils/translate.hpp"

namespace kestrune::test {

GuiHarness::GuiHarness(const AppConfig& config, Platform platform) : gui(config, std::move(platform)) {
    set_locale("en");
}

// The locale is shared by the whole process, so a test that changed it must not pass it on to the
// next.
GuiHarness::~GuiHarness() { set_locale("en"); }

AppConfig GuiHarness::offline_config() {
    AppConfig config;
    config.updater.enabled = false;
    return config;
}

void GuiHarness::set_scale(float scale_factor) {
    // The window is held in pixels, so its size is divided by the old scale and multiplied by the
    // new: 800 x 600 at scale 1 becomes 1600 x 1200 at scale 2.
    const gpu::Size size(Vec2(window.width, window.height) * scale_factor / window.scale_factor);
    window = {size.x, size.y, scale_factor};
}

void GuiHarness::set_theme(std::string name) {
    gui.theme.theme_name = std::move(name);
    apply_theme(gui.theme.theme_name, gui.theme.environment_config, gui.theme.accent);
}

void GuiHarness::show_only(std::function<void()> body) {
    only_body_ = std::move(body);
    settle();
}

UiActions GuiHarness::take_actions() {
    UiActions all;
    // The exchange empties the list, so an action is taken only once. Forwarded actions come
    // before the pushed ones, whichever happened first.
    for (auto& action : std::exchange(gui.forwarded_actions, {}))
        all.push_back(widen_variant<UiAction>(std::move(action)));
    for (auto& action : std::exchange(gui.actions, {})) all.push_back(std::move(action));
    return all;
}

ui::FrameOutput GuiHarness::run_frame(float seconds) {
    if (only_body_) {
        context().set_language(current_locale());
        context().begin_frame({Vec2(window.width, window.height) / window.scale_factor, window.scale_factor}, seconds,
                              camera.rested);
        left_drawer("only_body", true, only_body_);
        return context().end_frame();
    }
    camera.delta_time = seconds;
    // The frame gets a copy of the window's metrics, so a width it asks for takes effect in the
    // next frame.
    return build_gui_frame(gui, camera, WindowMetrics(window), [&](WidthRequest request) {
        if (request.kind == WidthRequest::Kind::LeaveMaximized) window.maximized = false;
        if (request.kind == WidthRequest::Kind::Resize) window.width = std::min(request.width, max_window_width);
    });
}

Image GuiHarness::screenshot(std::optional<Vec4> backdrop) {
    // The window is made for the first screenshot and kept for later ones, so tests that take none
    // need no GPU.
    if (!gpu_window_) gpu_window_ = must(Window::create({.offscreen = true}));
    const gpu::Framebuffer target({.label = "Screenshot", .size = {window.width, window.height}});
    const Vec4 grey = ui::visuals().dark_mode ? Vec4(0.16f, 0.17f, 0.19f, 1) : Vec4(0.84f, 0.85f, 0.87f, 1);
    { const gpu::Pass clear("Backdrop", target, backdrop.value_or(grey)); }
    gui.toolkit.renderer.draw(*output().draw_data, target);
    return gpu::read_pixels(target);
}

void GuiHarness::save_png(const std::string& path) { must(write_file(path, must(encode_png(screenshot())))); }

}  // namespace kestrune::test

/*
 * Carries events into the interface, and its width requests and drawn frames back out to the
 * window. Both the opening step and the running frame gather a WindowMetrics, let the drawer logic
 * answer with a WidthRequest, and pass that to one function that acts on the window. Input and
 * output go through the same toolkit input object with the same unit ratio.
 */
#include "gui/gui_window.hpp"

namespace kestrune {
namespace {

float units_per_point(const Window& window) { return window.scale_factor() / window.pixels_per_unit(); }

void request_window_width(Window& window, WidthRequest request) {
    if (request.kind == WidthRequest::Kind::LeaveMaximized) window.leave_maximized();
    if (request.kind != WidthRequest::Kind::Resize) return;
    // Only growth needs the monitor check: going from 1000 to 1300 passes on 300, before the new
    // width is requested, while a narrower request skips it.
    if (const auto width = window.size().width; request.width > width)
        keep_window_on_monitor(window, request.width - width);
    window.request_width(request.width);
}

}  // namespace

bool handle_gui_event(GuiState& gui, const Window& window, const SDL_Event& event) {
    return gui.toolkit.input.handle_event(gui.toolkit.context, event, units_per_point(window));
}

std::optional<std::uint32_t> widen_for_open_drawers(GuiState& gui, Window& window) {
    const auto size = window.size();
    const WindowMetrics metrics{size.width, size.height,           window.scale_factor(),
                                false,      window.is_maximized(), window.monitor_width()};
    const auto request = follow_right_drawers(gui.widening, metrics, any_right_drawer_open(gui.drawers), 1.0f);
    request_window_width(window, request);
    // LeaveMaximized also ends here as nullopt, since it names no width to wait for.
    return request.kind == WidthRequest::Kind::Resize ? std::optional(request.width) : std::nullopt;
}

ui::FrameOutput run_gui_frame(GuiState& gui, Window& window, const gpu::Framebuffer& target,
                              const GuiFrameInput& input) {
    const WindowMetrics metrics{target.size().x,       target.size().y,       window.scale_factor(),
                                window.is_minimized(), window.is_maximized(), window.monitor_width()};
    auto output =
        build_gui_frame(gui, input, metrics, [&](WidthRequest request) { request_window_width(window, request); });
    // A failed copy is only logged, so the frame is still drawn.
    if (const auto applied = gui.toolkit.input.apply(output, units_per_point(window)); !applied)
        log_error("Failed to copy to the clipboard: {}", applied.error().message);
    gui.toolkit.renderer.draw(*output.draw_data, target);
    return output;
}

}  // namespace kestrune

/*
 * Builds one interface frame in a fixed order: window width, layout, then the consequences. Panels
 * edit `GuiState` directly or push to `actions`, which are handled only after the toolkit's frame
 * has ended; what the interface cannot do itself lands in `forwarded_actions`. Finished dialogs
 * and exports are collected after that. While a splash is visible it takes the place of the whole
 * interface, but actions and jobs are still dealt with.
 */
#include "gui/gui_frame.hpp"

#include <algorithm>

#include "gui/drawer_layout.hpp"
#include "gui/gui_actions.hpp"
#include "gui/library_frame.hpp"
#include "gui/model_exports.hpp"
#include "gui/nav_rail.hpp"
#include "gui/online_drawers.hpp"
#include "gui/panels/animation_controls.hpp"
#include "gui/panels/log_panel.hpp"
#include "gui/right_drawers.hpp"
#include "gui/shared/axis_gizmo.hpp"
#include "gui/shared/drawer_header.hpp"
#include "gui/shared/widgets.hpp"

namespace kestrune {
namespace {

constexpr SizeLimits uv_editor_limits{{240, 180}, {720, 640}};

void update_preview_texture(ModelPreview& preview) {
    // The exchange empties the slot, so each picture is uploaded once and not again in every
    // frame.
    if (const auto image = std::exchange(preview.pending_preview, std::nullopt))
        preview.preview_texture.replace(*image);
}

/// Returns where the left drawers end, 0 when none shows.
float show_left_drawers(GuiState& gui) {
    auto& drawers = gui.drawers;
    float edge = show_library(gui);

    drawers.generate_drawer_open = false;
    // Two left drawers can show at once while one closes and the other opens; the log panel must
    // clear the wider of them.
    edge = std::max(edge,
                    left_drawer("generate_drawer", drawers.generate_drawer_open, [&] { show_generate_drawer(gui); }));

    edge = std::max(edge,
                    left_drawer("settings_drawer", drawers.settings_drawer_open, [&] { show_settings_drawer(gui); }));

    return std::max(edge, left_drawer("kestrune_feedback_drawer", drawers.feedback_drawer_open,
                                      [&] { show_feedback_drawer(gui); }));
}

void show_right_drawers(GuiState& gui, RightDock& dock) {
    auto& drawers = gui.drawers;
    right_drawer(dock, "kestrune_view_drawer", drawers.view_drawer_open, [&] { show_view_drawer(gui); });
    right_drawer(dock, "kestrune_lighting_drawer", drawers.lighting_drawer_open, [&] { show_lighting_drawer(gui); });
    right_drawer(dock, "kestrune_sidebar_panel", drawers.sidebar_open, [&] { show_sidebar_panel(gui); });
    if (gui.model.model_inspection)
        right_drawer(dock, "model_info_drawer", drawers.model_info_open, [&] { show_model_info_drawer(gui); });
    else
        drawers.model_info_open = false;
}

void show_panels_and_windows(GuiState& gui, const ui::Rect& free_area, float left_drawers_edge) {
    auto& drawers = gui.drawers;
    log_panel(free_area, left_drawers_edge, drawers.log_panel_open,
              [&] { log_panel_frame(gui.log.entries, gui.actions, drawers.log_panel_open); });

    // The flag itself stays set when the model has no animation, so the controls come back with
    // the next model that has one.
    const bool shows_controls = drawers.animation_panel_open && has_animation(gui.model, gui.playback);
    // Called even when the controls are not wanted, so that the panel can slide out.
    animation_panel(free_area, shows_controls, !gui.playback.clip_names.empty(), gui.shell.animation_controls_height,
                    [&] { show_animation_controls(gui.playback, gui.model.show_skeleton, gui.actions); });

    if (drawers.uv_editor_open) {
        floating_window("uv_editor", tr("uv_editor.title"), drawers.uv_editor_open, gui.shell.uv_editor_rect,
                        uv_editor_limits, [&] { show_uv_editor_panel(gui.uv_editor, gui.model); });
    }
}

/// A press in the 3D view may end the selection, which only the update can decide.
void report_viewport_click(GuiState& gui) {
    const auto& input = ui::input();
    // The pointer is in points, while the action carries physical pixels. Presses on a drawer or
    // panel are left out, since they are not aimed at the model.
    if (gui.model.selection && input.pressed && input.pointer && !ui::pointer_over_interface())
        gui.actions.push_back(action::ViewportClick{*input.pointer * ui::pixels_per_point()});
}

void show_axis_window(UiActions& actions, const ui::Rect& free_area, const GuiFrameInput& input) {
    // Pinned to the free area and not to the screen, so a docked drawer does not cover the gizmo.
    const auto rect =
        ui::Rect::pinned(free_area.shrunk(10).at(ui::anchor::top_right), ui::anchor::top_right, Vec2(axis_gizmo_side));
    ui::area("Axis", ui::Layer::Panels, rect, [&] {
        if (const auto angles = axis_gizmo(input.pitch, input.yaw, 1)) actions.push_back(*angles);
    });
}

RightDock show_interface(GuiState& gui, const GuiFrameInput& input) {
    // Comes first, because the right drawers, the panels and the gizmo are all placed by its
    // result.
    auto dock = begin_right_dock(gui.widening);
    const bool feedback_was_open = gui.drawers.feedback_drawer_open;
    show_nav_rail(gui);
    // Comparing the flag before and after the rail finds the frame in which the rail opened the
    // drawer. The form is reset then and not in every frame, which would wipe what the user types.
    if (gui.drawers.feedback_drawer_open && !feedback_was_open) reset_feedback_form(gui.feedback);
    show_right_drawers(gui, dock);
    // Runs before the panels, which need the edge that it returns.
    const float left_drawers_edge = show_left_drawers(gui);
    show_panels_and_windows(gui, dock.free_area, left_drawers_edge);
    report_viewport_click(gui);
    show_axis_window(gui.actions, dock.free_area, input);
    return dock;
}

void show_splash(const Splash& splash) {
    if (!splash.texture) return;
    const ui::Rect rect = splash_rect(ui::screen_rect(), splash.texture.size());
    ui::area("splash", ui::Layer::Overlay, rect,
             [&] { ui::paint_image(splash.texture, rect, ui::faded(ui::white, splash.opacity)); });
}

/// While the window is widened, the 3D view keeps the width that it had.
gpu::Rect viewport_of(const WindowWidening& widening, const WindowMetrics& window) {
    const bool docked = widening.width_phase == WidthPhase::Widened;
    // The minimum covers a window that is narrower than its base width, where the view would
    // otherwise reach past the window.
    return {0, 0, docked ? std::min(window.width, widening.base_width) : window.width, window.height};
}

void collect_finished_jobs(GuiState& gui) {
    // Gives a path at most once per dialog, so a model is not loaded again in the next frame.
    if (auto path = collect_file_dialog(gui.dialogs.open_model_pending))
        gui.forwarded_actions.push_back(action::LoadModel{std::move(*path)});
    if (auto path = collect_file_dialog(gui.dialogs.image_picker_pending))
        gui.generate_form.image = SourceImage{std::move(*path)};
    finish_model_exports(gui);
}

}  // namespace

ui::FrameOutput build_gui_frame(GuiState& gui, const GuiFrameInput& input, const WindowMetrics& window,
                                FunctionRef<void(WidthRequest)> request) {
    // Comes before the layout, since `begin_right_dock` and `viewport_of` read `widening` later in
    // this frame.
    request(observe_window_width(gui.widening, window));
    begin_library_frame(gui, window.scale_factor);
    update_preview_texture(gui.preview);

    auto& context = gui.toolkit.context;
    context.set_language(current_locale());
    // The window is measured in pixels and the layout in points: 1600 by 1000 at a scale of 2
    // becomes 800 by 500.
    context.begin_frame({Vec2(window.width, window.height) / window.scale_factor, window.scale_factor},
                        input.delta_time, input.rested);
    // Stays at 1 behind a splash, when no dock has reported a progress.
    float docked_progress = 1;
    if (gui.splash && gui.splash->opacity > 0) {
        show_splash(*gui.splash);
        gui.viewport_rect = {};
    } else {
        docked_progress = show_interface(gui, input).progress;
        gui.viewport_rect = viewport_of(gui.widening, window);
    }
    auto output = context.end_frame();

    // Asked after the panels have run, so that a drawer opened or closed in this frame already
    // counts.
    request(follow_right_drawers(gui.widening, window, any_right_drawer_open(gui.drawers), docked_progress));
    // The list is emptied before the loop, so an action pushed by a handler would wait for the
    // next frame and not disturb the iteration.
    for (const auto& action : std::exchange(gui.actions, {})) handle_ui_action(gui, action);
    collect_finished_jobs(gui);
    end_library_frame(gui);
    return output;
}

ui::Rect splash_rect(const ui::Rect& screen, Vec2 image_size) {
    constexpr Vec2 screen_share{0.85f, 0.56f}, largest{1400, 720};
    // On a screen of 1000 by 500 the limits are 850 by 280. An image of 1700 by 1120 gets the
    // factors 0.5 and 0.25; the smaller wins, and it shows at 425 by 280. Smaller images are
    // enlarged in the same way, and neither side of `image_size` may be zero.
    const Vec2 scale = glm::min(screen.size() * screen_share, largest) / image_size;
    return ui::Rect::centered(screen.center(), image_size * std::min(scale.x, scale.y));
}

}  // namespace kestrune

/*
 * Lays out the rail from the top down: drawer buttons, then the updater's block, then a gap that
 * pushes the remaining buttons to the bottom. Drawer buttons switch flags in the shared drawer
 * state directly, while sending a model and installing an update are queued as actions. The glyph
 * measurements are kept in the shell's memory between frames.
 */
#include "gui/nav_rail.hpp"

#include <algorithm>

#include "framework/ui.hpp"
#include "gui/gui_state.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

constexpr float button_side = 40, button_gap = 8;
constexpr float bottom_margin = 40;

void paint_rail_background(const ui::Rect& rail) {
    constexpr ui::Themed top{{0, 0, 0, 120}, {124, 124, 124, 51}}, bottom{{0, 0, 0, 48}, {61, 61, 61, 12}};
    constexpr ui::Themed edge{ui::transparent, {124, 124, 124, 51}};
    ui::paint_vertical_gradient_rect(rail, 0, top, bottom);
    // A line one unit wide along the inside of the right edge, transparent in the first of the two
    // themed colors.
    ui::paint_rect({{rail.max.x - 1, rail.min.y}, rail.max}, 0, edge);
}

bool rail_button(ShellMemory& shell, std::string_view id, NavIcon icon, std::string_view tooltip, bool selected) {
    auto& metrics = shell.rail_glyph_metrics;
    // One icon is measured for the whole rail, so that all glyphs drawn this way share the same
    // metrics. A failed measurement leaves the slot empty and is tried again by the next button;
    // until then the plain icon widget stands in.
    if (!metrics) metrics = measure_rail_glyph(nav_icon_texture(NavIcon::SidebarRight));
    if (!metrics || !has_rail_glyph(icon))
        return nav_icon_widget(id, tooltip, selected, NavIconStyle::Rail, nav_icon_texture(icon), button_side);

    // Allocates the same square as the fallback widget, so the buttons below do not shift when the
    // measurement succeeds.
    const auto button = ui::widget(id, Vec2(button_side)).tooltip(tooltip);
    paint_rail_glyph(icon, *metrics, ui::Rect::centered(button.rect.center(), Vec2(nav_icon_side(button_side))),
                     nav_icon_tint(NavIconStyle::Rail, selected, button.hovered));
    return button.clicked;
}

// The drawer's flag serves as the button's selected look, so the rail also follows drawers that
// were closed elsewhere.
void drawer_button(GuiState& gui, std::string_view id, NavIcon icon, std::string_view tooltip_key, DrawerKind kind) {
    if (rail_button(gui.shell, id, icon, tr(tooltip_key), gui.drawers.flag(kind))) toggle_drawer(gui.drawers, kind);
}

/// The icon fills from the bottom up.
void update_progress_icon(std::string_view tooltip, float progress) {
    const Vec2 center = ui::widget("menu_update", Vec2(button_side), ui::Sense::Hover).tooltip(tooltip).rect.center();
    const float side = nav_icon_side(button_side);
    const auto icon = nav_icon_texture(NavIcon::Update);
    const auto box = ui::Rect::centered(center, Vec2(side));
    ui::paint_icon(icon, center, side, ui::weak_tint);
    // The weak icon lies beneath, and the strong one is clipped to the lower part. At a progress
    // of 0.25 the clip starts at 0.75 of the height, which leaves the bottom quarter strong; at 0
    // nothing of it shows.
    ui::clipped({box.at({0, 1 - progress}), box.max}, [&] { ui::paint_icon(icon, center, side, ui::strong_tint); });
}

bool update_rail_button(std::string_view tooltip) {
    constexpr float caption_top = 34, dimmed = 0.55f;
    const auto caption = tr("menu.update_new");
    ui::TextStyle style{.size = 10, .bold = true};
    // Reserves button and caption as one block, so that the rail's spacing falls below the caption
    // and not between the two.
    const ui::Rect block = ui::allocate({button_side, caption_top + ui::line_height(style.size)});
    bool clicked = false;
    ui::place(block, ui::top_down, [&] {
        clicked = nav_icon_widget("menu_update", tooltip, false, NavIconStyle::Pulse, nav_icon_texture(NavIcon::Update),
                                  button_side);
    });
    // Only senses the pointer over the button's square, to drive the caption's pulse; the click
    // comes from the icon widget above.
    const auto button =
        ui::interact("update_caption", ui::Rect::from_size(block.min, Vec2(button_side)), ui::Sense::Hover);
    style.color = ui::pulse_color(button.contains_pointer, ui::faded(ui::accent_text(), dimmed), ui::accent_text());
    // The caption starts at 34 while the button is 40 high, so it reaches 6 units into the
    // button's square.
    ui::paint_text(block.at(ui::anchor::top) + Vec2(0, caption_top), ui::anchor::top, caption, style);
    return clicked;
}

// An available update already shows as an empty progress icon, a running download fills it, and a
// finished one becomes a button. In other states the block takes no room.
void show_update_block(const UpdaterState& state, UiActions& actions) {
    using namespace updater_state;
    if (std::holds_alternative<UpdateAvailable>(state)) {
        update_progress_icon(tr("about.preparing_download"), 0);
    } else if (const auto* download = std::get_if<Downloading>(&state)) {
        update_progress_icon(tr("about.downloading", {{"version", download->version}}), download->fraction());
    } else if (std::holds_alternative<Downloaded>(state) && update_rail_button(tr("menu.update"))) {
        actions.push_back(action::UpdaterStep{UpdateAction::Install});
    }
}

void show_top_buttons(GuiState& gui) {
    drawer_button(gui, "menu_file_panel", NavIcon::File, "model_library.title", DrawerKind::Library);
    drawer_button(gui, "menu_sidebar", NavIcon::SidebarRight, "menu.sidebar", DrawerKind::Sidebar);
    if (has_animation(gui.model, gui.playback))
        drawer_button(gui, "menu_animation", NavIcon::Animation, "animation.title", DrawerKind::Animation);
    // Present only while the log panel is open, unlike the drawers above, which can be opened from
    // here.
    if (gui.drawers.log_panel_open) drawer_button(gui, "menu_logs", NavIcon::Logs, "menu.logs", DrawerKind::Log);
}

void show_bottom_buttons(GuiState& gui) {
    const auto& path = gui.model.current_model_path;
    // Three buttons take 3 * 48 - 8 = 136 units and two take 88, as the last one has no gap after
    // it. The count must match the buttons shown below.
    const float height = (path ? 3 : 2) * (button_side + button_gap) - button_gap;
    // In a window too short for both groups the gap shrinks to 0, and the bottom buttons follow
    // directly after the top ones.
    ui::space(std::max(ui::available_height() - height - bottom_margin, 0.0f));
    if (path &&
        rail_button(gui.shell, "menu_send_blender", NavIcon::Blender, tr("model_library.context_send_blender"), false))
        gui.actions.push_back(action::SendToBlender{*path});
    drawer_button(gui, "menu_settings", NavIcon::Settings, "menu.settings", DrawerKind::Settings);
    drawer_button(gui, "menu_feedback", NavIcon::MessageSquare, "menu.feedback", DrawerKind::Feedback);
}

}  // namespace

void show_nav_rail(GuiState& gui) {
    const ui::Rect rail{{0, 0}, {rail_width, ui::screen_rect().height()}};
    ui::area("nav_rail", ui::Layer::Foreground, rail, [&] {
        paint_rail_background(rail);
        ui::place(rail, ui::top_down_centered, [&] {
            // Has to be the gap that show_bottom_buttons reckons with, or the lower group would
            // miss its place.
            ui::set_spacing_y(button_gap);
            ui::place_tooltips_at_right();
            show_top_buttons(gui);
            if (gui.updater.config.enabled) show_update_block(gui.updater.state, gui.actions);
            show_bottom_buttons(gui);
        });
    });
}

}  // namespace kestrune

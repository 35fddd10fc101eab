/*
 * Computes the rectangles of the drawers and panels from slide animations and runs each body
 * inside its own. `begin_right_dock` comes first in a frame: it decides how right drawers are
 * placed and yields the free area in which the panels are laid out. `left_drawer` then returns the
 * edge that `log_panel` has to keep clear of. The slide values are kept by the toolkit under ids
 * made from names, so each drawer needs a name of its own.
 */
#include "gui/drawer_layout.hpp"

#include <algorithm>

#include "framework/ui.hpp"
#include "gui/nav_rail.hpp"

namespace kestrune {
namespace {

/// Slides per second.
constexpr float drawer_rate = 5, panel_rate = 3;
constexpr ui::Margin drawer_margin{16, 4, 16, 16};
constexpr float floating_inset = 16;
constexpr ui::Corners left_corners{0, 10, 10, 0}, docked_corners{10, 0, 0, 10}, floating_corners{14};
/// Fills the room that the window has grown by, and lies under every drawer.
constexpr ui::Themed ground{{38, 38, 43}, {232, 232, 238}};

float slide(std::string_view name, bool open) {
    return ui::animate_progress(ui::make_id(ui::make_id(name), "slide_progress"), open, drawer_rate);
}

float remaining_offset(float slide_value) { return (1 - ui::ease_out_cubic(slide_value)) * drawer_width; }

/// Nothing of the drawer shows, or takes the pointer, left of `left_edge`.
void show_drawer(std::string_view name, const ui::Rect& rect, ui::Corners corners, float left_edge, ui::Body body) {
    constexpr ui::Themed top{{0, 0, 0, 120}, ui::gray(245)}, bottom{{0, 0, 0, 48}, ui::gray(245)};
    constexpr ui::Themed outline{{93, 93, 93, 28}, {0, 0, 0, 28}};
    // Only the visible part is cut down. The body is still laid out in the whole `rect`, so it
    // does not reflow while the drawer slides.
    const ui::Rect visible{{std::max(rect.min.x, left_edge), rect.min.y}, rect.max};
    ui::area(name, ui::Layer::Foreground, visible, [&] {
        ui::clipped(visible, [&] {
            // The dark backdrop is translucent: on the ground, a drawer reads the same over any model, and a floating
            // or left drawer looks like a docked one.
            ui::paint_rect(rect, corners, ground);
            ui::paint_vertical_gradient_rect(rect, corners, top, bottom);
            ui::stroke_rect(rect, corners, {1, outline});
            ui::place(rect.shrunk(drawer_margin), ui::top_down, body);
        });
    });
}

}  // namespace

RightDock begin_right_dock(const WindowWidening& widening) {
    const ui::Rect screen = ui::screen_rect();
    // Drawers dock only once the window has widened and float once that was given up. In any other
    // phase they stay hidden, and the whole screen is free.
    if (widening.width_phase != WidthPhase::Widened)
        return {widening.width_phase == WidthPhase::GaveUp ? DrawerStyle::Floating : DrawerStyle::Hidden, screen};

    // `base_width` is in physical pixels and the screen in points. With a base of 1600 at 2 pixels
    // per point the edge is at 800; on a screen 900 wide the growth is 100, and the free area
    // stays 800 wide.
    const float docked_edge = static_cast<float>(widening.base_width) / ui::pixels_per_point();
    const float growth = std::clamp(screen.width() - docked_edge, 0.0f, drawer_width);
    const ui::Rect spacer = ui::Rect::pinned(screen.max, ui::anchor::bottom_right, {growth, screen.height()});
    if (growth >= 1) ui::area("docked_spacer", ui::Layer::Panels, spacer, [&] { ui::paint_rect(spacer, 0, ground); });
    return {DrawerStyle::Docked, screen.shrunk({.right = growth})};
}

float left_drawer(std::string_view name, bool open, ui::Body body) {
    const float t = slide(name, open);
    if (t <= 0) return 0;
    // The drawer comes out from behind the rail: its right edge starts at the rail's and ends one
    // drawer width further right. Clipping at `rail_width` keeps it from covering the rail.
    const auto rect =
        ui::Rect::from_size({rail_width - remaining_offset(t), 0}, {drawer_width, ui::screen_rect().height()});
    show_drawer(name, rect, left_corners, rail_width, body);
    return rect.max.x;
}

void right_drawer(RightDock& dock, std::string_view name, bool open, ui::Body body) {
    // A hidden dock counts as closed, and the animation runs before the early return, so the
    // drawer slides in from the start once the dock is decided.
    const float t = slide(name, open && dock.style != DrawerStyle::Hidden);
    if (t <= 0 || dock.style == DrawerStyle::Hidden) return;
    const ui::Rect screen = ui::screen_rect();
    const ui::Rect docked{{screen.max.x - drawer_width, 0}, screen.max};
    if (dock.style == DrawerStyle::Docked) {
        // While one drawer closes and another opens, the one further out counts.
        dock.progress = std::max(dock.progress, t);
        // A docked drawer does not move. It is fixed to the screen's right edge, and the clip at
        // the free area's edge uncovers as much of it as the window has grown by.
        show_drawer(name, docked, docked_corners, dock.free_area.max.x, body);
    } else {
        const Vec2 offset{remaining_offset(t) - floating_inset - rail_width, 0};
        show_drawer(name, docked.shrunk(ui::Margin::symmetric(0, floating_inset)).moved(offset), floating_corners, 0,
                    body);
    }
}

void log_panel(const ui::Rect& free_area, float left_edge, bool open, ui::Body body) {
    constexpr float height_share = 0.28f, min_height = 72, max_height = 180;
    constexpr std::uint8_t fill_alpha = 216;
    const float t = ui::animate_progress(ui::make_id("log_panel_slide_t"), open, panel_rate);
    if (t <= 0) return;
    // Free heights of 200, 500 and 1000 give shares of 56, 140 and 280, which the limits turn into
    // 72, 140 and 180.
    const float height = ui::ease_out_cubic(t) * std::clamp(height_share * free_area.height(), min_height, max_height);
    // The outer limit keeps the width from going negative when a left drawer reaches past the free
    // area.
    const float left = std::min(std::max(free_area.min.x + rail_width, left_edge), free_area.max.x);
    const ui::Rect rect{{left, free_area.max.y - height}, free_area.max};
    const auto& look = ui::visuals();
    const ui::FrameStyle style{ui::Margin::symmetric(8, 6), 0, ui::with_alpha(look.window_fill, fill_alpha),
                               look.window_stroke, look.window_shadow};
    ui::area("log_panel", ui::Layer::Panels, rect, [&] {
        ui::paint_frame(rect, style);
        ui::place(rect.shrunk(style.margin), ui::top_down, body);
    });
}

void animation_panel(const ui::Rect& free_area, bool open, bool has_clips, float& content_height, ui::Body body) {
    constexpr float line_height = 28, bottom_gap = 32, side_gap = 16, padding = 6;
    constexpr ui::Themed fill{{0, 0, 0, 120}, {124, 124, 124, 51}}, outline{{110, 110, 110, 40}, {124, 124, 124, 51}};
    const float t = ui::animate_progress(ui::make_id("anim_panel_slide_t"), open, panel_rate);
    if (t <= 0) return;
    // In the middle of the viewport, as long as that keeps it off the rail.
    const ui::Rect room = free_area.shrunk({.left = rail_width + side_gap, .right = side_gap});
    const Vec2 size{std::clamp(room.width(), 0.0f, has_clips ? 600.0f : 160.0f),
                    std::max(content_height, line_height) + 2 * padding};
    // The top edge starts at the bottom of the room and rises by the pill's height plus the gap.
    const Vec2 corner{std::max(free_area.center().x - size.x / 2, room.min.x),
                      room.max.y - ui::ease_out_cubic(t) * (size.y + bottom_gap)};
    const auto rect = ui::Rect::from_size(corner, size);
    ui::area("animation_panel", ui::Layer::Foreground, rect, [&] {
        ui::paint_rect(rect, line_height / 2 + padding, fill, {1, outline});
        // The height measured here sizes the pill in the next frame. Until there is one,
        // `line_height` stands in for it.
        content_height = ui::place(rect.shrunk(padding), ui::top_down, [&] { ui::wrapping_row(line_height, body); }).y;
    });
}

}  // namespace kestrune

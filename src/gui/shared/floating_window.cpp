/*
 * Lays out two kinds of framed windows: one that the user can drag, resize and close, and a fixed
 * dialog. The floating window's place and size live in the caller's `rect`. Each call first pulls
 * it back onto the screen, then paints it, and applies the drags last, so they show from the next
 * call on.
 */
#include "gui/shared/floating_window.hpp"

#include "framework/ui.hpp"
#include "gui/shared/drawer_header.hpp"

namespace kestrune {
namespace {

constexpr float resize_corner_side = 12;

void show_resize_corner(ui::Rect& rect, SizeLimits limits) {
    const auto corner =
        ui::interact("resize_corner", ui::Rect::pinned(rect.max, ui::anchor::bottom_right, Vec2(resize_corner_side)))
            .cursor(ui::Cursor::ResizeDiagonal);
    const Vec2 tip = rect.max - 2.5f;
    for (const float length : {4.0f, 8.0f})
        ui::paint_line(tip - Vec2(length, 0), tip - Vec2(0, length), {1, ui::visuals_for(corner).text});
    // The top-left corner stays put. At 210 wide with a minimum of 200, a drag of -30 stops at
    // 200. `limits.min` must not exceed `limits.max` on either axis.
    rect.max = rect.min + glm::clamp(rect.size() + corner.drag_delta, limits.min, limits.max);
}

}  // namespace

void floating_window(std::string_view name, std::string_view title, bool& open, ui::Rect& rect, SizeLimits limits,
                     ui::Body body) {
    rect = ui::kept_on_screen(rect);
    ui::area(name, ui::Layer::Floating, rect, [&] {
        const auto style = ui::window_frame();
        const auto window = ui::interact(name, rect);
        ui::paint_frame(rect, style);
        ui::place(rect.shrunk(style.margin), ui::top_down, [&] {
            ui::split_row([&] { ui::label(title, {.color = ui::primary_text, .bold = true}); },
                          [&] { open &= !drawer_close_button(); });
            body();
        });
        show_resize_corner(rect, limits);
        rect = rect.moved(window.drag_delta);
    });
}

void modal_frame(std::string_view name, float width, ui::Body body) {
    auto style = ui::popup_frame();
    style.margin = ui::Margin::symmetric(24, 20);
    ui::fitted_area(name, ui::Layer::Dialogs, {ui::screen_rect().center(), ui::anchor::center, width}, style,
                    [&] { ui::column(width, body); });
}

}  // namespace kestrune

/*
 * Lays out the title row of a drawer: icon, title and plus button on the left, the close button on
 * the right. Both sides record their clicks in one result, and acting on them, closing included,
 * is left to the caller.
 */
#include "gui/shared/drawer_header.hpp"

#include <array>

#include "framework/ui.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

constexpr float header_icon_side = 18, action_button_side = 28, close_button_side = 22;

bool plus_button(std::string_view tooltip) {
    constexpr float arm = 7;
    const auto button = ui::widget("drawer_action", Vec2(action_button_side)).tooltip(tooltip);
    const ui::Stroke stroke{1.5f, nav_icon_tint(NavIconStyle::Plain, false, button.hovered)};
    const Vec2 center = button.rect.center();
    // Two strokes through the centre, each 14 long, form the plus.
    ui::paint_polyline(std::array{center - Vec2(arm, 0), center + Vec2(arm, 0)}, stroke);
    ui::paint_polyline(std::array{center - Vec2(0, arm), center + Vec2(0, arm)}, stroke);
    return button.clicked;
}

}  // namespace

DrawerHeaderClicks drawer_header(std::optional<NavIcon> icon, std::string_view title,
                                 std::optional<std::string_view> action_tooltip) {
    DrawerHeaderClicks clicks;
    const auto title_and_action = [&] {
        if (icon) ui::paint_tinted_icon(nav_icon_texture(*icon), header_icon_side);
        // Sets aside the plus button's share before the title is drawn, so a long title cannot
        // push it out. With 200 available and a spacing of 8, the title gets 200 - (28 + 8) = 164.
        const float room = ui::available_width() - (action_tooltip ? action_button_side + ui::item_spacing.x : 0);
        ui::label(title, {.size = ui::heading_text_size, .color = ui::primary_text, .max_width = room});
        if (action_tooltip) clicks.action_clicked = plus_button(*action_tooltip);
    };
    ui::split_row(title_and_action, [&] { clicks.close_clicked = drawer_close_button(); });
    return clicks;
}

// Nothing is lost by dropping `action_clicked`: without a tooltip there is no plus button and it
// stays false.
bool drawer_header_with_icon(NavIcon icon, std::string_view title) { return drawer_header(icon, title).close_clicked; }

bool drawer_close_button() {
    return icon_button("drawer_close", NavIcon::Close, tr("common.close"), false, close_button_side);
}

}  // namespace kestrune

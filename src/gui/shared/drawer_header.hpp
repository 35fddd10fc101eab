#pragma once

#include <optional>
#include <string_view>

#include "gui/shared/nav_icon.hpp"

namespace kestrune {

struct DrawerHeaderClicks {
    bool close_clicked = false;
    bool action_clicked = false;
};

/// The title row of a drawer, with the close button ("drawer_close") at its right end. With an `action_tooltip`, a plus
/// button ("drawer_action") follows the title.
DrawerHeaderClicks drawer_header(std::optional<NavIcon> icon, std::string_view title,
                                 std::optional<std::string_view> action_tooltip = {});

/// Returns whether the close button was clicked.
bool drawer_header_with_icon(NavIcon icon, std::string_view title);
bool drawer_close_button();

}  // namespace kestrune

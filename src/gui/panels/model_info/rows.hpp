#pragma once

#include <optional>
#include <string_view>

#include "framework/interaction.hpp"
#include "framework/theme.hpp"

namespace kestrune::model_info {

/// Between the rows of a list of switches.
inline constexpr float switch_row_gap = 2;

/// A label at the left and its value at the right, which takes more lines when it is too long.
ui::Rect info_row(std::string_view label, std::string_view value, std::optional<ui::Color> label_color = {});

/// An `info_row` that switches something on and off, if it is `clickable`. Returns whether it was clicked.
bool toggle_info_row(std::string_view label, std::string_view value, bool clickable, bool active);

/// "✓" or "—".
void switch_mark(bool on);

}  // namespace kestrune::model_info

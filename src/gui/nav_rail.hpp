#pragma once

namespace kestrune {

struct GuiState;

inline constexpr float rail_width = 56;

/// The column of buttons at the window's left edge, with its background.
void show_nav_rail(GuiState& gui);

}  // namespace kestrune

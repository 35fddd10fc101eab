#pragma once

namespace kestrune {

struct GuiState;

/// Shading mode, matcap, background theme and display options.
void show_view_panel(GuiState& gui);

}  // namespace kestrune

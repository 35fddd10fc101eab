#pragma once

// The bodies of the right-hand drawers, which host the view, lighting and model info panels.

namespace kestrune {

struct GuiState;

/// The close button of any of these three closes all right-hand drawers, the sidebar too.
void show_view_drawer(GuiState& gui);
void show_lighting_drawer(GuiState& gui);
void show_model_info_drawer(GuiState& gui);

/// The same three panels behind a row of tabs.
void show_sidebar_panel(GuiState& gui);

}  // namespace kestrune

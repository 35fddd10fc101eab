#pragma once

namespace kestrune {

struct GuiState;

/// The ambient light, as a colour or an environment, and the directional light.
void show_lighting_panel(GuiState& gui);

}  // namespace kestrune

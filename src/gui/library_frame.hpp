#pragma once

#include "gui/gui_state.hpp"

// The library's three turns in each frame of the interface.

namespace kestrune {

/// Before any panel: records the loaded model and turns finished thumbnails into textures.
void begin_library_frame(GuiState& gui, float pixels_per_point);

/// The drawer and the delete confirmation, as far as they show. Returns the drawer's right edge, or 0.
float show_library(GuiState& gui);

/// After the frame's actions: saves what the drawer changed, collects finished jobs and keeps the thumbnails in step.
void end_library_frame(GuiState& gui);

}  // namespace kestrune

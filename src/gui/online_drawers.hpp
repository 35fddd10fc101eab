/*
 * Declares two drawers that read GuiState and close themselves through it.
 */
#pragma once

namespace kestrune {

struct GuiState;

void show_generate_drawer(GuiState& gui);
void show_feedback_drawer(GuiState& gui);

}  // namespace kestrune

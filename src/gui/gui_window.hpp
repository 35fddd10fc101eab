#pragma once

#include "gui/gui_frame.hpp"
#include "infra/platform/window.hpp"

// The interface in the real window.

namespace kestrune {

/// Every event of the window goes here first. Returns whether the interface has consumed it.
bool handle_gui_event(GuiState& gui, const Window& window, const SDL_Event& event);

/// Runs one frame of the interface and draws it over `target`, which holds the scene and gives the frame its size.
ui::FrameOutput run_gui_frame(GuiState& gui, Window& window, const gpu::Framebuffer& target,
                              const GuiFrameInput& input);

}  // namespace kestrune

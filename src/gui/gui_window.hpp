#pragma once

#include "gui/gui_frame.hpp"
#include "infra/platform/window.hpp"

// The interface in the real window.

namespace kestrune {

/// Every event of the window goes here first. Returns whether the interface has consumed it.
bool handle_gui_event(GuiState& gui, const Window& window, const SDL_Event& event);

/// Before the window shows: gives it the room of the docked drawers that start open, and returns the width asked for.
/// A window that grew behind a frame would show a blank strip beside it until the next.
std::optional<std::uint32_t> widen_for_open_drawers(GuiState& gui, Window& window);

/// Runs one frame of the interface and draws it over `target`, which holds the scene and gives the frame its size.
ui::FrameOutput run_gui_frame(GuiState& gui, Window& window, const gpu::Framebuffer& target,
                              const GuiFrameInput& input);

}  // namespace kestrune
